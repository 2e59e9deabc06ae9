#include "about/aboutwindow.h"
#include "ui_aboutwindow.h"

#include "about/cloudoutline.h"
#include "about/contact.h"
#include "base/windowframe.h"
#include "base/x11window.h"
#include "media/appicon.h"
#include "media/catalogue.h"

#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAbout, "xhd.about")

namespace {

constexpr int LifetimeMs = 6000;
constexpr int ScallopRadius = 18;

QUrl authorMailUrl()
{
    return QUrl(QStringLiteral("mailto:") + QLatin1String(contact::AuthorAddress));
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    // A plain window rather than a dialog: a dialog is transient and would
    // lose its task-bar button.
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::AboutWindow>())
{
    ui->setupUi(this);
    setWindowIcon(media::appIcon());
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
    ui->超级链接框1->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(authorMailUrl().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                     ui->超级链接框1->text().toHtmlEscaped()));
    connect(ui->超级链接框1, &QLabel::linkActivated, this, &AboutWindow::writeToAuthor);
    // The link takes the focus and Enter follows it, so it can be reached
    // without a mouse; Qt's own keyboard links need a Tab into the link first.
    ui->超级链接框1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    ui->超级链接框1->setFocusPolicy(Qt::StrongFocus);
    ui->超级链接框1->installEventFilter(this);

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

void AboutWindow::writeToAuthor()
{
    const QUrl url = authorMailUrl();
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcAbout, "No mail handler could open %s; write to the address by hand.",
                  qUtf8Printable(url.toString()));
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->超级链接框1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (!key->isAutoRepeat())
                writeToAuthor();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
