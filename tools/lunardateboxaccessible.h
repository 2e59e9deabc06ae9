#pragma once

#include <QAccessibleWidget>

// How a screen reader meets the lunar date box: named for what it holds
// ("农历日期"), its date as the value. Qt's own combo box interface names a
// combo box on Linux by its current text, so the date would be read out with
// nothing saying it is the lunar date.
class LunarDateBoxAccessible : public QAccessibleWidget
{
public:
    explicit LunarDateBoxAccessible(QWidget *box);

    QString text(QAccessible::Text t) const override;

    // Makes Qt use this interface for every LunarDateBox; safe to call again.
    static void install();
};
