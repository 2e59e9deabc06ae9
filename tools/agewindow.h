#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AgeWindow;
}

// The age-guessing trick: a number, a yes or no, and a four-digit result.
class AgeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AgeWindow(QWidget *parent = nullptr);
    ~AgeWindow() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void computeTrick();
    void showNumber(bool birthdayPassed);

    std::unique_ptr<Ui::AgeWindow> ui;
};
