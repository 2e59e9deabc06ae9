#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

class Services;
class WindowOpener;

// The program's start window: its frame, the menu bar and the game as its
// client area. It opens the other windows and ends the program when closed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The frame the window returns to when it is not maximised.
    static constexpr QRect normalFrame{50, 50, 800, 600};

    MainWindow(Services &services, WindowOpener &windows, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs once per instance, when the window first shows: the splash, and
    // the window's tune once the splash has been drawn.
    void created();

signals:
    // The window has been destroyed by the user: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void startMusic();

    std::unique_ptr<Ui::MainWindow> ui;
    Services &m_services;
    WindowOpener &m_windows;
    bool m_created = false;
    bool m_musicWaiting = false;
};
