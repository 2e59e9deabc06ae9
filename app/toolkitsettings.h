#pragma once

// Qt's file and colour dialogs keep their folder history, view, columns and
// custom colours through QSettings, in a file of the user's (QtProject.conf).
// The program writes nothing, so those settings live in memory for the run.
namespace toolkitsettings {

// Points the user's settings of every file format at a place where no file
// can ever be made (a folder inside /dev/null), so they are neither read at
// start nor written. Call it before any dialog is built.
void keepInMemory();

} // namespace toolkitsettings
