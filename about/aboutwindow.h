#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

class QPaintEvent;
class QShowEvent;
class QTimer;
class Services;

// The credits panel, also the splash at start-up: a frameless red cloud that
// closes itself after six seconds or at Esc, with a link for writing to the
// author. Shown modally; it never counts as the program's last window.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(Services &services, QWidget *parent = nullptr);
    ~AboutWindow() override;

    // `时钟1` fired: the window's time is up.
    void expire();
    // `超级链接框1` activated: a new mail to the author, the window stays.
    // Where no program takes the address, a box shows it to copy.
    void writeToAuthor();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::AboutWindow> ui;
    Services &m_services;
    QTimer *时钟1 = nullptr;
};
