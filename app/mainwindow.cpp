#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/menubarmarks.h"
#include "app/windowopener.h"
#include "base/maximisableframe.h"
#include "base/services.h"
#include "game/gamearea.h"
#include "media/appicon.h"
#include "media/catalogue.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QWindow>

MainWindow::MainWindow(Services &services, WindowOpener &windows, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::MainWindow>()),
      m_services(services),
      m_windows(windows)
{
    ui->setupUi(this);
    setWindowIcon(media::appIcon());
    // Fixed while not maximised, yet it can be maximised.
    new MaximisableFrame(this, normalFrame);
    setCentralWidget(new GameArea(services, this));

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

// The tune waits for the splash's first frame: the sound module and the
// soundfont it loads would take a core from the splash while it is built.
void MainWindow::created()
{
    m_musicWaiting = true;
    qApp->installEventFilter(this);
    m_windows.open(WindowOpener::Window::About, this);
    startMusic(); // no splash came up: now
}

void MainWindow::startMusic()
{
    if (!m_musicWaiting)
        return;
    m_musicWaiting = false;
    qApp->removeEventFilter(this);
    m_services.playTune(media::bytes(media::MainWindowMusic));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_created && windowHandle())
        windowHandle()->installEventFilter(this);
}

// The created step waits until the window is on screen: built any earlier,
// the splash would hold back the main window's own first appearance.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_created && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        m_created = true;
        windowHandle()->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &MainWindow::created, Qt::QueuedConnection);
    }
    // Another window's first expose is the splash's: it is drawn as the event
    // is handled, so the tune starts once that is done.
    const auto *window = qobject_cast<QWindow *>(watched);
    if (m_musicWaiting && window && window != windowHandle() && event->type() == QEvent::Expose
        && window->isExposed())
        QMetaObject::invokeMethod(this, &MainWindow::startMusic, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}
