#include "tools/lunardateboxaccessible.h"

#include "tools/lunardatebox.h"

LunarDateBoxAccessible::LunarDateBoxAccessible(QWidget *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QString LunarDateBoxAccessible::text(QAccessible::Text t) const
{
    const auto *box = static_cast<const LunarDateBox *>(widget());
    switch (t) {
    case QAccessible::Name: {
        const QString what = box->accessibleName().isEmpty() ? QStringLiteral("农历日期") : box->accessibleName();
        return what + u'：' + box->currentText();
    }
    case QAccessible::Value:
        return box->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

void LunarDateBoxAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className == QLatin1String("LunarDateBox") && object && object->isWidgetType())
                return new LunarDateBoxAccessible(static_cast<QWidget *>(object));
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
