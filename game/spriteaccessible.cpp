/*
 * Installs once per process an accessibility factory giving each SpriteBox the Animation role;
 * other classes get nullptr, leaving them to Qt's other factories.
 */
#include "game/spriteaccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace spriteaccessible {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className == QLatin1String("SpriteBox") && object && object->isWidgetType())
                return new QAccessibleWidget(qobject_cast<QWidget *>(object), QAccessible::Animation);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace spriteaccessible
