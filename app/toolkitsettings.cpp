#include "app/toolkitsettings.h"

#include <QSettings>

namespace toolkitsettings {

void keepInMemory()
{
    // The colour dialog's custom colours stay in Qt's memory for the run, the
    // file dialog's state in ours; a write goes nowhere.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace toolkitsettings
