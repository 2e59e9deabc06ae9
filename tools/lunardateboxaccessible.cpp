/*
 * Screen reader interface for LunarDateBox. Its Name is a label followed by the current text, its
 * Value is the text alone, and every other text comes from QAccessibleWidget.
 */
#include "tools/lunardateboxaccessible.h"

#include "tools/lunardatebox.h"

LunarDateBoxAccessible::LunarDateBoxAccessible(QWidget *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QString LunarDateBoxAccessible::text(QAccessible::Text t) const
{
    // Assumes the widget is a LunarDateBox; the cast is not checked.
    const auto *box = static_cast<const LunarDateBox *>(widget());
    switch (t) {
    case QAccessible::Name: {
        // An accessibleName set on the box replaces the default label, but the date still follows
        // it.
        const QString what = box->accessibleName().isEmpty() ? QStringLiteral("农历日期") : box->accessibleName();
        return what + u'：' + box->currentText();
    }
    case QAccessible::Value:
        return box->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}
