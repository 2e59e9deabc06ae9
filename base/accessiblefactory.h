#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QWidget>

// Makes Qt build Interface for every Widget a screen reader meets, where
// Qt's own interface for its base class reads it wrongly. Installed once per
// pair, however many widgets ask.
template <typename Widget, typename Interface>
void installAccessibleInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (object && object->isWidgetType() && className == QLatin1String(Widget::staticMetaObject.className()))
                return new Interface(static_cast<QWidget *>(object));
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
