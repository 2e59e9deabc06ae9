#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/menubarmarks.h"
#include "app/windowopener.h"
#include "base/firstframe.h"
#include "base/maximisableframe.h"
#include "base/platform.h"
#include "base/services.h"
#include "game/gamearea.h"
#include "media/appicon.h"
#include "media/catalogue.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <utility>

MainWindow::MainWindow(Services &services, WindowOpener &windows, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::MainWindow>()),
      m_services(services),
      m_windows(windows)
{
    ui->setupUi(this);
    setWindowIcon(media::titleBarIcon());
    // Fixed while not maximised, yet it can be maximised.
    new MaximisableFrame(this, normalFrame);
    setCentralWidget(m_game = new GameArea(services, this));
    // Built any earlier, the splash would hold back the window's own first frame.
    firstframe::after(this, [this] { created(); });

    auto *escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    addAction(escape);
    // Not while a modal window is open: a compositor may leave the keyboard
    // with the main window then (weston, as the splash comes up), and Esc
    // meant for the modal window would end the program.
    connect(escape, &QAction::triggered, this, [this] {
        if (!QApplication::activeModalWidget())
            close();
    });

    // Made after the bar, so it outlives it among the window's children.
    auto *marks = new MenuBarMarks;
    marks->setParent(this);
    ui->menubar->setStyle(marks);
    // F10 opens the menu bar, as on GNOME and KDE.
    auto *menuKey = new QAction(this);
    menuKey->setShortcut(Qt::Key_F10);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this,
            [this] { ui->menubar->setActiveAction(ui->menubar->actions().value(0)); });

    using Window = WindowOpener::Window;
    connect(ui->关于本程序, &QAction::triggered, this, [this] { m_windows.open(Window::About, this); });
    connect(ui->退出程序, &QAction::triggered, this, &QWidget::close);
    connect(ui->微型万年历, &QAction::triggered, this, [this] { m_windows.open(Window::Calendar, this); });
    connect(ui->你和他的关系, &QAction::triggered, this, [this] { m_windows.open(Window::Relation, this); });
    connect(ui->猜猜你的年龄, &QAction::triggered, this, [this] { m_windows.open(Window::Age, this); });
}

MainWindow::~MainWindow() = default;

// What the first frames do not show waits for the splash's first frame: the
// sound module and the soundfont it loads, the sprites' decoding and the
// icon's larger drawings would take a core from the splash while it is built.
void MainWindow::created()
{
    // A compositor activates each window as it maps it, and stacks the one it
    // activates on top: a splash mapped before this window's activation has
    // come ends up under it (mutter, on a busy machine). So on Wayland the
    // splash waits for that activation, a second at most.
    if (platform::wayland() && !isActiveWindow()) {
        m_splashAwaitsActivation = true;
        QTimer::singleShot(1000, this, [this] {
            if (std::exchange(m_splashAwaitsActivation, false))
                openSplash();
        });
        return;
    }
    openSplash();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Queued: the splash's modal loop is not run from within the event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()
        && std::exchange(m_splashAwaitsActivation, false))
        QMetaObject::invokeMethod(this, &MainWindow::openSplash, Qt::QueuedConnection);
}

void MainWindow::openSplash()
{
    m_splashPending = true;
    qApp->installEventFilter(this);
    m_windows.open(WindowOpener::Window::About, this);
    settle(); // no splash came up: now
}

void MainWindow::settle()
{
    if (!m_splashPending)
        return;
    m_splashPending = false;
    qApp->removeEventFilter(this);
    m_services.playTune(media::bytes(media::MainWindowMusic));
    m_game->loadSprites();
    // For task bars and switchers; the title bar has its 16 pixels already.
    setWindowIcon(media::appIcon());
}

// Another window's first expose is the splash's: it is drawn as the event is
// handled, so what waits for it starts once that is done.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const auto *window = qobject_cast<QWindow *>(watched);
    if (m_splashPending && window && window != windowHandle() && event->type() == QEvent::Expose
        && window->isExposed())
        QMetaObject::invokeMethod(this, &MainWindow::settle, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}
