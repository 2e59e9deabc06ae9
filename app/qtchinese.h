#pragma once

#include <QString>

class QCoreApplication;

// The toolkit's own words (box buttons, the file and colour dialogs, the edit
// boxes' menus, the calendar's month and day names) in Simplified Chinese,
// whatever language the system runs in.
namespace qtchinese {

// Where Qt keeps its own translations.
QString qtFolder();

// Makes zh_CN the default locale and loads Qt's zh_CN translations from
// folder into app; call it before any window is built. Without the file the
// toolkit's words stay English: one line on standard error and false.
bool install(QCoreApplication *app, const QString &folder = qtFolder());

} // namespace qtchinese
