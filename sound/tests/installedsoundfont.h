#pragma once

#include "sound/tuneplayer.h"

#include <QFileInfo>
#include <QString>

// The soundfont the player would pick on this machine; empty when there is none.
inline QString installedSoundFont()
{
    for (const QString &candidate : TunePlayer::defaultSoundFonts()) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}
