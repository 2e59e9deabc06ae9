/*
 * Qt Test suite for AboutWindow, run against FakeServices for message boxes and a MailCatcher
 * registered as the mailto handler. It checks each label's place, words, face and drawn colour,
 * the outline mask against the grabbed alpha, how the credits wrap, and the window's size,
 * centring and icons. It also covers every way the window ends, whether its timer, expire() or
 * Esc, and that none ends the program. Every route into the link is tested too, and clicks
 * elsewhere must do nothing. Because exec() blocks, input is queued with zero-delay single shots.
 * The members live across all test functions, so cleanup resets them.
 */
#include "about/aboutwindow.h"
#include "about/contact.h"
#include "base/convert.h"
#include "base/fonts.h"
#include "media/appicon.h"
#include "media/catalogue.h"
#include "tests/support/fakeservices.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

namespace {

QLabel *control(const AboutWindow &w, const char *name)
{
    // Object names are non-ASCII, so the byte literal is read as UTF-8. A missing name gives null,
    // which callers check with QVERIFY.
    return w.findChild<QLabel *>(QString::fromUtf8(name));
}

QTimer *clock1(const AboutWindow &w)
{
    // Found by the object name the constructor gives the timer. Without that name this returns
    // null.
    return w.findChild<QTimer *>(QStringLiteral("时钟1"));
}

// The text a person reads, whether the label holds plain or rich text.
QString shownText(const QLabel *label)
{
    // The link holds anchor HTML, so its text is turned back into plain words. The link's row is
    // then compared against its words, not against the markup.
    return label->textFormat() == Qt::PlainText ? label->text()
                                                : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    // Each channel is compared separately and alpha is ignored. With tolerance 40, (220, 20, 20)
    // counts as near red (255, 0, 0).
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

bool contains(const QImage &image, const QColor &colour, int tolerance)
{
    // Stops at the first match. An empty image returns false.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), colour, tolerance))
                return true;
    return false;
}

// The brightest pixel of a column: the background between the glyph strokes.
QRgb brightest(const QImage &image, int x)
{
    // Brightness is the sum of the three channels. Starting from black means an all-black column
    // returns 0, and ties keep the topmost pixel.
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb p = image.pixel(x, y);
        if (qRed(p) + qGreen(p) + qBlue(p) > qRed(best) + qGreen(best) + qBlue(best))
            best = p;
    }
    return best;
}

} // namespace

// Stands in for the desktop's mail handler.
class MailCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL handed over, in order. cleanup clears it.
    QList<QUrl> urls;

public slots:
    // Must be a slot named exactly open, because setUrlHandler is given that method name as a
    // string.
    void open(const QUrl &url) { urls.append(url); }
};

class TestAboutWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void controls_data();
    void controls();
    void controlsLieApartInsideTheOutline();
    void picturesTheOutlineOnAClearGround();
    void creditsBreakAtTheIdeographicSpace();
    void frame();
    void studioNameHasItsGradient();

    void closesItselfAfterSixSeconds();
    void expireClosesTheWindow();
    void escapeEndsItAtOnce();
    void closingDoesNotEndTheProgram_data();
    void closingDoesNotEndTheProgram();

    void linkWritesToTheAuthor_data();
    void linkWritesToTheAuthor();
    void noMailHandlerShowsTheAddress();
    void readAsWindowAndLink();
    void clicksElsewhereDoNothing_data();
    void clicksElsewhereDoNothing();

private:
    // Shared by all test functions, so anything a test sets here must be undone in cleanup.
    MailCatcher m_mail;
    FakeServices m_services;
};

void TestAboutWindow::initTestCase()
{
    installFontSubstitutes();
}

void TestAboutWindow::cleanup()
{
    // Without this, a test registering no handler would still reach the catcher.
    // noMailHandlerShowsTheAddress needs openUrl to fail.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    m_mail.urls.clear();
    m_services.boxes.clear();
    // Drops a callback that captured a window from an earlier, finished test.
    m_services.onMessageBox = nullptr;
}

void TestAboutWindow::controls_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QPalette::ColorRole>("textRole");
    QTest::addColumn<QColor>("textColour");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<Qt::FocusPolicy>("focus");

    const QColor black = convert::fromBgr(0x00000000);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    // Each row names the control by its object name. Geometry is in the window's coordinates.
    QTest::newRow("超级链接框1") << QByteArray("超级链接框1") << QRect(176, 208, 112, 16)
                               << QStringLiteral("点击这里与我联系") << 14 << QPalette::Link
                               << convert::fromBgr(0x00FF0000) << left << Qt::StrongFocus;
    QTest::newRow("标签2") << QByteArray("标签2") << QRect(120, 96, 56, 24) << QStringLiteral("荣誉出品") << 14
                         << QPalette::WindowText << black << left << Qt::NoFocus;
    QTest::newRow("标签1") << QByteArray("标签1") << QRect(88, 128, 240, 48) << QStringLiteral("禾木工作室") << 48
                         << QPalette::WindowText << black << left << Qt::NoFocus;
    QTest::newRow("标签3") << QByteArray("标签3") << QRect(153, 176, 121, 32)
                         << QStringLiteral("禾木工作室·制作\u3000二〇二六年十二月") << 14 << QPalette::WindowText
                         << black << Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter) << Qt::NoFocus;
}

void TestAboutWindow::controls()
{
    QFETCH(QByteArray, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(QPalette::ColorRole, textRole);
    QFETCH(QColor, textColour);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(Qt::FocusPolicy, focus);

    AboutWindow w(m_services);
    // Shown so that layout and visibility are final before reading geometry.
    w.show();
    QLabel *label = control(w, name.constData());
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(shownText(label), text);
    // The link is plain left-aligned while the credits are centred, so alignment is checked per
    // row.
    QCOMPARE(label->alignment(), alignment);
    // Only the link takes the focus, so it can be followed without a mouse.
    QCOMPARE(label->focusPolicy(), focus);

    const QFont font = label->font();
    QCOMPARE(font.family(), QStringLiteral("楷体_GB2312"));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic());
    QVERIFY(!font.strikeOut());
    // The face really used is one of the regular-script stand-ins, and it has
    // every glyph, so nothing is drawn as a box.
    QVERIFY2(QFont::substitutes(font.family()).contains(QFontInfo(font).family(), Qt::CaseInsensitive),
             qPrintable(QFontInfo(font).family()));
    const QFontMetrics metrics(font);
    // The failure message gives the missing code point as four hex digits, for example U+3000 for
    // the ideographic space.
    for (const QChar c : text)
        QVERIFY2(metrics.inFont(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));

    QCOMPARE(label->palette().color(textRole), textColour);
    const QImage picture = label->grab().toImage();
    // A tolerance of 40 lets antialiased glyph edges count, as long as some pixel is close to the
    // text colour.
    QVERIFY2(contains(picture, textColour, 40), "text is not drawn in its colour");
}

void TestAboutWindow::controlsLieApartInsideTheOutline()
{
    AboutWindow w(m_services);
    const QList<QLabel *> labels = w.findChildren<QLabel *>();
    // An exact count, so a label added to the form without a row in controls_data fails here.
    QCOMPARE(labels.size(), 4);
    const QRegion outline = w.mask();
    // The outline reaches every edge, yet the top-left pixel is cut away by the corner scallop.
    QCOMPARE(outline.boundingRect(), w.rect());
    QVERIFY(!outline.contains(QPoint(0, 0)));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QRect r = labels[i]->geometry();
        // An empty difference means the label's whole rectangle lies within the mask.
        QVERIFY2(QRegion(r).subtracted(outline).isEmpty(), qPrintable(labels[i]->objectName()));
        // Starting at i + 1 checks each pair once.
        for (qsizetype j = i + 1; j < labels.size(); ++j)
            QVERIFY2(!r.intersects(labels[j]->geometry()),
                     qPrintable(labels[i]->objectName() + u' ' + labels[j]->objectName()));
    }
}

// A compositor that ignores the window's shape (Wayland) shows the window's
// pixels as they are: red within the outline, clear outside it.
void TestAboutWindow::picturesTheOutlineOnAClearGround()
{
    AboutWindow w(m_services);
    // Converted so that qAlpha reads a real alpha whatever format grab returns.
    const QImage picture = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), w.size());
    const QRegion outline = w.mask();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(picture.pixel(x, y));
            // No partial alpha is allowed: fully opaque inside the mask, fully clear outside,
            // pixel for pixel.
            QVERIFY2(outline.contains(QPoint(x, y)) ? alpha == 255 : alpha == 0,
                     qPrintable(QStringLiteral("pixel %1,%2: alpha %3").arg(x).arg(y).arg(alpha)));
        }
    }
    // A pixel on the vertical centre line (427 wide, centre 213), just inside the top scallops,
    // shows the pure red ground.
    QVERIFY(near(picture.pixel(213, 20), Qt::red, 0));
}

void TestAboutWindow::creditsBreakAtTheIdeographicSpace()
{
    AboutWindow w(m_services);
    // Fonts come with the style, which is applied on polishing.
    w.ensurePolished();
    const QLabel *credits = control(w, "标签3");
    const QString text = credits->text();
    // Exactly one ideographic space, so the two sections below split the text into author and
    // date.
    QCOMPARE(text.count(QChar(0x3000)), 1);
    const QString author = text.section(QChar(0x3000), 0, 0);
    const QString date = text.section(QChar(0x3000), 1);
    QVERIFY(!author.isEmpty() && !date.isEmpty());
    QVERIFY2(author.contains(control(w, "标签1")->text()), "the credit does not name the studio");
    QVERIFY(credits->wordWrap());

    // Lay the text out the way the label does and check where it breaks.
    QTextLayout layout(text, credits->font());
    // The label's alignment and word wrap are copied so the layout matches what the label draws.
    QTextOption option(credits->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line gets the label's content width, as the label gives its text.
        line.setLineWidth(credits->contentsRect().width());
        lines.append(text.mid(line.textStart(), line.textLength()));
        height += line.height();
    }
    layout.endLayout();
    // The break falls just after the ideographic space, which stays at the end of the first line.
    QCOMPARE(lines, QStringList({author + QChar(0x3000), date}));
    // The two lines together must fit the label's height, or the date would be clipped.
    QVERIFY2(height <= credits->contentsRect().height(), qPrintable(QString::number(height)));
}

void TestAboutWindow::frame()
{
    AboutWindow w(m_services);
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    // A dialog would be transient and get no task-bar button.
    QCOMPARE(w.windowType(), Qt::Window);
    QVERIFY(w.windowTitle().isEmpty());
    // Equal minimum and maximum fix the size, which the outline and label positions depend on.
    QCOMPARE(w.minimumSize(), QSize(427, 327));
    QCOMPARE(w.maximumSize(), QSize(427, 327));
    QCOMPARE(w.palette().color(QPalette::Window), convert::fromBgr(0x000000FF));
    // The reference is the 16-pixel drawing loaded straight from the icon file.
    const QImage icon = QIcon(QString::fromLatin1(media::AppIcon)).pixmap(16).toImage();
    QVERIFY(!icon.isNull());
    QCOMPARE(w.windowIcon().pixmap(16).toImage(), icon);
    // The larger drawings for task bars come once the window is on screen.
    QCOMPARE(w.windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

    w.show();
    // QTRY keeps the event loop running until the deferred icon swap has happened.
    QTRY_COMPARE(w.windowIcon().availableSizes(), media::appIcon().availableSizes());
    // Frameless, so the frame adds nothing to the client size.
    QCOMPARE(w.frameGeometry().size(), QSize(427, 327));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // One pixel of slack in Manhattan distance absorbs the integer rounding of the two centres.
    QVERIFY2((w.frameGeometry().center() - screenCentre).manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(w.frameGeometry().center().x()).arg(w.frameGeometry().center().y())));
    // Bottom-left, inside the outline but outside every label, the ground is still red.
    QVERIFY(near(w.grab(QRect(20, 300, 1, 1)).toImage().pixel(0, 0), Qt::red, 0));
}

void TestAboutWindow::studioNameHasItsGradient()
{
    AboutWindow w(m_services);
    w.show();
    QLabel *studio = control(w, "标签1");
    QVERIFY(studio->autoFillBackground());
    const QImage picture = studio->grab().toImage();
    const int right = picture.width() - 1;
    // The brightest pixel of a column skips the glyph strokes. The gradient runs red, then green
    // in the middle, then red again.
    QVERIFY2(near(brightest(picture, 0), Qt::red, 16), "left end is not red");
    QVERIFY2(near(brightest(picture, right / 2), Qt::green, 16), "middle is not green");
    QVERIFY2(near(brightest(picture, right), Qt::red, 16), "right end is not red");
    // Between the ends and the middle the colours blend.
    const QRgb quarter = brightest(picture, right / 4);
    // At a quarter of the way both red and green are above 64 while blue stays under 16, so it is
    // a blend, not a hard step.
    QVERIFY(qRed(quarter) > 64 && qGreen(quarter) > 64 && qBlue(quarter) < 16);
}

void TestAboutWindow::closesItselfAfterSixSeconds()
{
    // Started before construction, so any startup time only lengthens the measured life. The lower
    // bound still holds.
    QElapsedTimer clock;
    clock.start();
    AboutWindow w(m_services);
    QCOMPARE(clock1(w)->interval(), 6000);
    QVERIFY(clock1(w)->isActive());
    // Keeps a broken timer from hanging the run.
    bool rescued = false;
    // After twenty seconds the rescue rejects the window and sets a flag, which tells a hang apart
    // from a proper close.
    QTimer::singleShot(20000, &w, [&] { rescued = true; w.reject(); });
    w.exec();
    const qint64 lived = clock.elapsed();
    QVERIFY2(!rescued, "the window never closed itself");
    QVERIFY2(lived >= 6000, qPrintable(QString::number(lived)));
}

void TestAboutWindow::expireClosesTheWindow()
{
    AboutWindow w(m_services);
    QSignalSpy finished(&w, &QDialog::finished);
    w.show();
    // Called directly, as the timer would. The finished-to-stop connection must leave the timer
    // inactive.
    w.expire();
    QVERIFY(!w.isVisible());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!clock1(w)->isActive());
}

void TestAboutWindow::escapeEndsItAtOnce()
{
    // A QPointer becomes null when the timer is deleted, which shows whether it went with the
    // window.
    QPointer<QTimer> timer;
    {
        AboutWindow w(m_services);
        timer = clock1(w);
        // Short, so that a timeout outliving Esc would show within the test.
        timer->setInterval(400);
        QSignalSpy timeouts(timer.data(), &QTimer::timeout);
        QSignalSpy finished(&w, &QDialog::finished);
        // Queued because exec blocks. The key arrives once the dialog's loop runs.
        QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
        QCOMPARE(w.exec(), int(QDialog::Rejected));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(timeouts.count(), 0); // Esc ended it, not the timer
        QVERIFY(!timer->isActive());

        // Even while the closed window object lives on, its count is over.
        QTest::qWait(600);
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(finished.count(), 1);
    }
    // And it goes with the window.
    QVERIFY(timer.isNull());
}

void TestAboutWindow::closingDoesNotEndTheProgram_data()
{
    QTest::addColumn<bool>("byEscape");

    QTest::newRow("time is up") << false;
    QTest::newRow("Esc") << true;
}

void TestAboutWindow::closingDoesNotEndTheProgram()
{
    QFETCH(bool, byEscape);

    // Only the application's own event loop quits when its last window goes,
    // so run one, with the splash as its only window.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // Counts any emission while the splash closes as the program's only window.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    AboutWindow w(m_services);
    // The single shots belong to this object, so they are dropped if the test leaves early.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        w.show();
        if (byEscape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.expire();
    });
    // Ends the loop with 7. A quit on the last window closing would end it earlier with 0, so a
    // status of 7 shows the splash did not end it.
    QTimer::singleShot(300, &guard, [] { QCoreApplication::exit(7); });
    const int status = QCoreApplication::exec();

    QVERIFY(!w.isVisible());
    QCOMPARE(lastClosed.count(), 0);
    QCOMPARE(status, 7);
}

void TestAboutWindow::linkWritesToTheAuthor_data()
{
    // Zero stands for a mouse click rather than a key.
    QTest::addColumn<int>("key"); // 0: a click
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("click") << 0 << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Keypad Enter carries the keypad modifier, which the link must ignore.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestAboutWindow::linkWritesToTheAuthor()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Routes mailto URLs to the catcher, so no real mail program starts.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_mail, "open");
    AboutWindow w(m_services);
    w.show();
    QLabel *link = control(w, "超级链接框1");
    if (key == 0) {
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    } else {
        // The link is the window's one control with the focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), link);
        QTest::keyClick(link, Qt::Key(key), modifiers);
    }

    QCOMPARE(m_mail.urls.size(), 1);
    const QUrl url = m_mail.urls.first();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // For a mailto URL the address is the path.
    QCOMPARE(url.path(), QString::fromLatin1(contact::AuthorAddress));
    QVERIFY(url.path().endsWith(QLatin1String("@example.org")));
    QVERIFY(w.isVisible());
    // Following the link neither closes the window nor stops its count.
    QVERIFY(clock1(w)->isActive());
}

// With nothing to take the address, the person is told in a box that shows
// it; the window's own six seconds run on while the box waits for its OK.
void TestAboutWindow::noMailHandlerShowsTheAddress()
{
    // Anywhere else this would start a real mail program.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("needs a platform without a mail handler");
    AboutWindow w(m_services);
    clock1(w)->setInterval(300);
    bool closedMeanwhile = false;
    // Stands in for a box waiting for its OK. A nested loop keeps events flowing until the 300 ms
    // timer has closed the window, for up to three seconds.
    m_services.onMessageBox = [&](const FakeServices::Box &) {
        QVERIFY(w.isVisible());
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] { QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 3000); box.quit(); });
        box.exec();
        // Read after the nested loop, so it records whether the window closed while the box was
        // still open.
        closedMeanwhile = !w.isVisible();
    };
    QSignalSpy finished(&w, &QDialog::finished);
    // Queued because exec blocks until the window closes.
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseClick(control(w, "超级链接框1"), Qt::LeftButton, {}, control(w, "超级链接框1")->rect().center());
    });
    w.exec();

    QCOMPARE(m_services.boxes.size(), 1);
    QCOMPARE(m_services.boxes[0].title, QStringLiteral("与我联系"));
    const QString text = m_services.boxes[0].text;
    QVERIFY2(text.contains(QLatin1String(contact::AuthorAddress)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("没有可以写邮件的程序")), qPrintable(text));
    QVERIFY(closedMeanwhile);
    QCOMPARE(finished.count(), 1);
}

// A screen reader meets the window by the name of the item that opens it,
// and the link as a link that can be pressed.
void TestAboutWindow::readAsWindowAndLink()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_mail, "open");
    AboutWindow w(m_services);
    w.show();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("关于本程序"));
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(control(w, "超级链接框1"));
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    // No accessible name is set on the link, so its words serve as the name.
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("点击这里与我联系"));
    QAccessibleActionInterface *actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessible action must reach the same follow path as a click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_mail.urls.size(), 1);
    QCOMPARE(m_mail.urls[0].path(), QString::fromLatin1(contact::AuthorAddress));
}

void TestAboutWindow::clicksElsewhereDoNothing_data()
{
    QTest::addColumn<QPoint>("at");

    // A point on the red ground outside every label. Each other row lies within its label, for
    // example (140, 108) within 标签2 at (120, 96) sized 56 by 24.
    QTest::newRow("background") << QPoint(40, 280);
    QTest::newRow("标签1") << QPoint(200, 150);
    QTest::newRow("标签2") << QPoint(140, 108);
    QTest::newRow("标签3") << QPoint(213, 192);
}

void TestAboutWindow::clicksElsewhereDoNothing()
{
    QFETCH(QPoint, at);

    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_mail, "open");
    AboutWindow w(m_services);
    QSignalSpy finished(&w, &QDialog::finished);
    w.show();
    // The click goes to the label under the point, or to the window where there is none, with
    // coordinates mapped into that widget.
    QWidget *target = w.childAt(at) ? w.childAt(at) : &w;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&w, at));
    // A double click too, so neither a single nor a double click starts a mail or closes the
    // window.
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(&w, at));

    QVERIFY(w.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_mail.urls.isEmpty());
    // The window's count goes on after the clicks.
    QVERIFY(clock1(w)->isActive());
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
