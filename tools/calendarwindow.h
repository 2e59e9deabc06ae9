#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CalendarWindow;
}

// The perpetual calendar: Qt's month calendar above a lunar date box. The two
// are deliberately unconnected.
class CalendarWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CalendarWindow(QWidget *parent = nullptr);
    ~CalendarWindow() override;

private:
    std::unique_ptr<Ui::CalendarWindow> ui;
};
