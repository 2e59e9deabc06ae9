#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

class QPaintEvent;
class QShowEvent;
class QTimer;

// The credits panel, also the splash at start-up: a frameless red cloud that
// closes itself after six seconds or at Esc, with a link for writing to the
// author. Shown modally; it never counts as the program's last window.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;

    // `时钟1` fired: the window's time is up.
    void expire();
    // `超级链接框1` activated: a new mail to the author, the window stays.
    void writeToAuthor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::AboutWindow> ui;
    QTimer *时钟1 = nullptr;
};
