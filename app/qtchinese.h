#pragma once

#include <QString>

class QCoreApplication;

// The toolkit's own words (box buttons, the file and colour dialogs, the edit
// boxes' menus, the calendar's month and day names) in Simplified Chinese,
// whatever language the system runs in.
namespace qtchinese {

// Makes the system locale zh_CN for the run, so the toolkit's own formatting
// of numbers, sizes and dates (the file dialog's columns) is Chinese too. Call
// it before the QApplication is built: the locale is read once, and the
// environment that programs started later inherit is left as it was.
void formatLikeChina();

// Where Qt keeps its own translations.
QString qtFolder();

// Makes zh_CN the default locale and loads Qt's zh_CN translations from
// folder into app, then the program's own words for the few Qt leaves out;
// call it before any window is built. Without Qt's file the toolkit's words
// stay English: one line on standard error and false.
bool install(QCoreApplication *app, const QString &folder = qtFolder());

} // namespace qtchinese
