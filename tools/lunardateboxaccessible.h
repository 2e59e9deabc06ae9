#pragma once

#include <QAccessibleWidget>

// How a screen reader meets the lunar date box: its name says what it holds,
// then the date ("农历日期：丙午年（马年）冬月初六"), and the date is its value.
// Qt's own combo box interface names a combo box on Linux by its current text
// alone, so the date was read out with nothing saying it is the lunar date.
class LunarDateBoxAccessible : public QAccessibleWidget
{
public:
    explicit LunarDateBoxAccessible(QWidget *box);

    QString text(QAccessible::Text t) const override;
};
