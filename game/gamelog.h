#pragma once

#include <QByteArray>
#include <QLoggingCategory>

class QString;

// Recoverable trouble in the game (an unreadable picture) goes here.
Q_DECLARE_LOGGING_CATEGORY(lcGame)

namespace gamelog {

// A file name as UTF-8 fit for a terminal: control and format characters
// (escape sequences, line breaks, direction overrides) and the backslash are
// written as C-style escapes, so a name can neither move the cursor nor pass
// for another line.
QByteArray printableName(const QString &fileName);

} // namespace gamelog
