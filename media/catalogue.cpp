/*
 * Reads built-in resources whole, warning under lcMedia when one is missing, and picks each
 * sprite's small or twice-size drawing by device pixel ratio.
 */
#include "media/catalogue.h"

#include "media/medialog.h"

#include <QFile>

namespace media {

QByteArray bytes(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMedia, "no built-in item %s", path);
        return {};
    }
    return file.readAll();
}

const char *sprite(int n, double devicePixelRatio)
{
    // Any ratio above 1 counts, so 1.5 also gets the @2x file.
    const bool fine = devicePixelRatio > 1;
    switch (n) {
    case 1: return fine ? Sprite1At2x : Sprite1;
    case 2: return fine ? Sprite2At2x : Sprite2;
    case 3: return fine ? Sprite3At2x : Sprite3;
    }
    return nullptr;
}

} // namespace media
