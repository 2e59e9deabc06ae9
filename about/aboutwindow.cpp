#include "about/aboutwindow.h"
#include "ui_aboutwindow.h"

#include "about/cloudoutline.h"
#include "about/contact.h"
#include "about/linklabel.h"
#include "base/firstframe.h"
#include "base/services.h"
#include "base/windowframe.h"
#include "base/x11window.h"
#include "media/appicon.h"
#include "media/catalogue.h"

#include <QDesktopServices>
#include <QIcon>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int LifetimeMs = 6000;
constexpr int ScallopRadius = 18;

QUrl authorMailUrl()
{
    return QUrl(QStringLiteral("mailto:") + QLatin1String(contact::AuthorAddress));
}

} // namespace

AboutWindow::AboutWindow(Services &services, QWidget *parent)
    // A plain window rather than a dialog: a dialog is transient and would
    // lose its task-bar button.
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::AboutWindow>()),
      m_services(services)
{
    ui->setupUi(this);
    // No caption, so a screen reader gets the name of the menu item that opens it.
    setAccessibleName(QStringLiteral("关于本程序"));
    setWindowIcon(media::titleBarIcon());
    // The larger drawings, for task bars and switchers, once the splash is up.
    firstframe::after(this, [this] { setWindowIcon(media::appIcon()); });
    // The splash may be the only window on screen; closing it must not end
    // the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The outline twice: as the window's shape, which an X server clips to
    // with or without a compositor, and in the window's own pixels on a clear
    // background, which is all a Wayland compositor shows (there the shape
    // only bounds the input).
    setAttribute(Qt::WA_TranslucentBackground);
    setMask(cloudOutline(size(), ScallopRadius));

    // The layout holds the words; the address lives in one place.
    ui->超级链接框1->setTarget(authorMailUrl());
    connect(ui->超级链接框1, &LinkLabel::followed, this, &AboutWindow::writeToAuthor);

    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));
    时钟1->setTimerType(Qt::PreciseTimer);
    时钟1->setInterval(LifetimeMs);
    connect(时钟1, &QTimer::timeout, this, &AboutWindow::expire);
    // However the window goes, its count goes with it.
    connect(this, &QDialog::finished, 时钟1, &QTimer::stop);
    时钟1->start();
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::expire()
{
    close();
}

// The box waits for its OK, yet the window's own six seconds run on: it
// closes on time and the box stays until read.
void AboutWindow::writeToAuthor()
{
    if (QDesktopServices::openUrl(authorMailUrl()))
        return;
    m_services.messageBox(this,
                          QStringLiteral("这台电脑上没有可以写邮件的程序。\r\n请把下面的地址复制到您的邮件里：\r\n%1")
                              .arg(QLatin1String(contact::AuthorAddress)),
                          QStringLiteral("与我联系"));
}

void AboutWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // No caption, not even the program's name that Qt puts in its place: the
    // task bar shows the icon alone. The window exists by now, not yet mapped.
    x11window::clearTitle(this);
    // Frameless, so the outer size is the client size and centring is exact
    // once the window is visible.
    if (!event->spontaneous())
        windowframe::centre(this);
}

void AboutWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(mask());
    painter.fillRect(rect(), palette().window());
    QDialog::paintEvent(event);
}
