#pragma once

#include "ui_calendarwindow.h"

#include <QDialog>

// The perpetual calendar: Qt's month calendar above a lunar date box. The two
// are deliberately unconnected.
class CalendarWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CalendarWindow(QWidget *parent = nullptr);

private:
    Ui::CalendarWindow ui;
};
