#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/windowopener.h"
#include "base/maximisableframe.h"
#include "base/services.h"
#include "game/gamearea.h"
#include "media/appicon.h"
#include "media/catalogue.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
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
    connect(escape, &QAction::triggered, this, &QWidget::close);

    using Window = WindowOpener::Window;
    connect(ui->关于本程序, &QAction::triggered, this, [this] { m_windows.open(Window::About); });
    connect(ui->退出程序, &QAction::triggered, this, &QWidget::close);
    connect(ui->微型万年历, &QAction::triggered, this, [this] { m_windows.open(Window::Calendar); });
    connect(ui->你和他的关系, &QAction::triggered, this, [this] { m_windows.open(Window::Relation); });
    connect(ui->猜猜你的年龄, &QAction::triggered, this, [this] { m_windows.open(Window::Age); });
}

MainWindow::~MainWindow() = default;

void MainWindow::created()
{
    m_services.playTune(media::bytes(media::MainWindowMusic));
    m_windows.open(WindowOpener::Window::About);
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
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}
