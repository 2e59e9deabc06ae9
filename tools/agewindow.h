#pragma once

#include "ui_agewindow.h"

#include <QDialog>

// The age-guessing trick: a number, a yes or no, and a four-digit result.
class AgeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AgeWindow(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void computeTrick();
    void showNumber(bool birthdayPassed);

    Ui::AgeWindow ui;
};
