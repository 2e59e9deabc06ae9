#include "app/toolkitsettings.h"

#include <QSettings>

namespace toolkitsettings {

void keepInMemory()
{
    // What the dialogs hold while open, the colour dialog's custom colours
    // and the one file dialog of the run stay in memory; a write goes nowhere.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace toolkitsettings
