#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

class GameArea;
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

signals:
    // The window has been destroyed by the user: the program ends.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Runs once per instance, once the window's first frame is on screen:
    // the splash (openSplash), and once that has been drawn, what waits for
    // it (settle).
    void created();
    void openSplash();
    void settle();

    std::unique_ptr<Ui::MainWindow> ui;
    Services &m_services;
    WindowOpener &m_windows;
    GameArea *m_game = nullptr;
    bool m_splashPending = false;
    bool m_splashAwaitsActivation = false;
};
