#include "base/convert.h"
#include "base/fonts.h"
#include "game/colourpicker.h"
#include "game/spritebox.h"
#include "game/tests/gamefixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

const QColor Pink = convert::fromBgr(0x00C080FF);

// 8 x 8, two frames of 100 ms looping for ever: red, then blue; the top left
// pixel is transparent in both.
const QByteArray TwoFrameGif(
    "\x47\x49\x46\x38\x39\x61\x08\x00\x08\x00\xf1\x00\x00\xff\x00\x00\x00\x00\xff\x00\xff\x00"
    "\xff\xff\xff\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00"
    "\x21\xf9\x04\x09\x0a\x00\x03\x00\x2c\x00\x00\x00\x00\x08\x00\x08\x00\x00\x02\x07\x1c\x8e"
    "\xa9\xcb\xed\xdf\x0a\x00\x21\xf9\x04\x09\x0a\x00\x03\x00\x2c\x00\x00\x00\x00\x08\x00\x08"
    "\x00\x00\x02\x07\x5c\x8e\xa9\xcb\xed\xdf\x0a\x00\x3b",
    101);

QColor colourAt(const GameFixture &game, const QWidget *sprite, QPoint inside)
{
    return game.area->grab().toImage().pixelColor(sprite->pos() + inside);
}

double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of the web's accessibility guidelines, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The strongest contrast between the text's ink and the ground it stands on,
// within a control's rectangle on the screen: the ground is the window colour
// and the ink is whichever pixel differs from it most.
double textContrast(const QImage &shot, QRect where, const QColor &ground)
{
    double best = 1;
    for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x)
            best = qMax(best, contrast(shot.pixelColor(x, y), ground));
    return best;
}

} // namespace

class tst_SelectionPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkBoxSwitchesItsSprite_data();
    void checkBoxSwitchesItsSprite();
    void spriteReturnsWhereItJumped();
    void ownPicture_data();
    void ownPicture();
    void ownPictureAnimates();
    void ownPictureOnEveryClick();
    void windowColour();
    void panelReadableOnEveryColour_data();
    void panelReadableOnEveryColour();
    void readByAScreenReader();

private:
    QTemporaryDir m_scratch;
};

void tst_SelectionPanel::initTestCase()
{
    installFontSubstitutes();
    QVERIFY(m_scratch.isValid());
    const QDir dir(m_scratch.path());
    QFile gif(dir.filePath("sprite.gif"));
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write(TwoFrameGif);
    gif.close();
    QImage bmp(6, 3, QImage::Format_RGB32);
    bmp.fill(Qt::green);
    QVERIFY(bmp.save(dir.filePath("still.bmp")));
    QFile text(dir.filePath("notes.jpg"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("these are notes, not a picture\n");
    text.close();
}

void tst_SelectionPanel::checkBoxSwitchesItsSprite_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("选择框1") << 1;
    QTest::newRow("选择框2") << 2;
    QTest::newRow("选择框3") << 3;
}

// Whatever its caption says, each box shows and hides exactly its own sprite.
void tst_SelectionPanel::checkBoxSwitchesItsSprite()
{
    QFETCH(int, n);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *box = game.control<QCheckBox>(QTest::currentDataTag());
    auto spritesShown = [&] {
        QList<bool> shown;
        for (const char *name : {"图片框1", "图片框2", "图片框3"})
            shown << game.control(name)->isVisible();
        return shown;
    };
    QList<bool> expected{false, false, false};

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    expected[n - 1] = true;
    QCOMPARE(spritesShown(), expected);

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    expected[n - 1] = false;
    QCOMPARE(spritesShown(), expected);
}

void tst_SelectionPanel::spriteReturnsWhereItJumped()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *box = game.control<QCheckBox>("选择框2");
    QTest::mouseClick(box, Qt::LeftButton);
    game.services.draws = {444, 333};
    game.area->jump(2, 0);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(game.control("图片框2")->isVisible());
    QCOMPARE(game.control("图片框2")->pos(), QPoint(444, 333));
}

void tst_SelectionPanel::ownPicture_data()
{
    QTest::addColumn<QString>("file"); // in the scratch folder; empty: the dialog was cancelled
    QTest::addColumn<bool>("image");
    QTest::addColumn<QColor>("middle"); // what shows at the sprite's centre
    QTest::addColumn<QString>("warning");

    QTest::newRow("animated GIF") << "sprite.gif" << true << QColor(Qt::red) << "";
    QTest::newRow("still BMP") << "still.bmp" << true << QColor(Qt::green) << "";
    QTest::newRow("cancelled dialog") << "" << false << Pink << "";
    QTest::newRow("not an image") << "notes.jpg" << false << Pink << "is not a picture the program shows (GIF, JPEG, BMP or PNG)";
    QTest::newRow("missing file") << "gone.gif" << false << Pink << "cannot be read";
}

// The file's bytes replace the first sprite's picture, whatever they hold;
// with no image the sprite is empty but still runs away and can be caught.
void tst_SelectionPanel::ownPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, image);
    QFETCH(QColor, middle);
    QFETCH(QString, warning);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    game.services.fileNames << (file.isEmpty() ? QString() : QDir(m_scratch.path()).filePath(file));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QTest::mouseClick(game.control<QCheckBox>("zx"), Qt::LeftButton);
    QCOMPARE(game.services.fileFilters,
             QStringList{QStringLiteral("JPG文件(*.jpg);;GIF文件(*.gif);;BMP文件(*.bmp)")});

    // Loaded while hidden, it shows once 选择框1 is ticked.
    auto *sprite = game.control<SpriteBox>("图片框1");
    QVERIFY(sprite->isHidden());
    QTRY_VERIFY(sprite->content() != SpriteBox::Content::Loading);
    QCOMPARE(sprite->hasImage(), image);
    QTest::mouseClick(game.control<QCheckBox>("选择框1"), Qt::LeftButton);
    QVERIFY(sprite->isVisible());
    QCOMPARE(colourAt(game, sprite, {40, 40}), middle);
    // Transparent pixels, the margins of a picture fitted with its aspect
    // kept, and an empty box let the window colour through.
    QCOMPARE(colourAt(game, sprite, {0, 2}), Pink);

    game.services.draws = {250, 150};
    game.area->jump(1, 0);
    QCOMPARE(sprite->pos(), QPoint(250, 150));
    game.area->catchSprite();
    QCOMPARE(game.services.boxes.size(), 1);
}

void tst_SelectionPanel::ownPictureAnimates()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control<SpriteBox>("图片框1");
    sprite->show();
    game.services.fileNames << QDir(m_scratch.path()).filePath("sprite.gif");
    game.area->ownPicture();
    // Fitted whole, aspect kept: an 8 x 8 picture fills the 80 x 80 box.
    QTRY_COMPARE(colourAt(game, sprite, {78, 78}), QColor(Qt::red));
    QTRY_COMPARE(colourAt(game, sprite, {40, 40}), QColor(Qt::blue));
    QTRY_COMPARE(colourAt(game, sprite, {40, 40}), QColor(Qt::red));
}

// Clearing the tick opens the dialog too, and a cancel empties the sprite.
void tst_SelectionPanel::ownPictureOnEveryClick()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *zx = game.control<QCheckBox>("zx");
    auto *sprite = game.control<SpriteBox>("图片框1");
    game.services.fileNames << QDir(m_scratch.path()).filePath("sprite.gif");
    QTest::mouseClick(zx, Qt::LeftButton);
    QVERIFY(zx->isChecked());
    QTRY_VERIFY(sprite->hasImage());
    QTest::mouseClick(zx, Qt::LeftButton);
    QVERIFY(!zx->isChecked());
    QCOMPARE(game.services.fileFilters.size(), 2);
    QVERIFY(!sprite->hasImage());
}

void tst_SelectionPanel::windowColour()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *picker = game.control<ColourPicker>("颜色选择器1");
    const QColor chosen = QColorDialog::standardColor(5);
    QVERIFY(chosen != Pink);

    // The menu's grid is there once the menu is up.
    bool clicked = false;
    QTimer::singleShot(0, picker, [picker, &clicked] {
        auto *swatch = picker->menu()->findChild<QToolButton *>(QStringLiteral("swatch5"));
        if (!swatch || !picker->menu()->isVisible()) {
            picker->menu()->close();
            return;
        }
        swatch->click();
        clicked = true;
    });
    QTest::mouseClick(picker, Qt::LeftButton); // returns once the menu has closed
    QVERIFY(clicked);
    QCOMPARE(picker->currentColour(), chosen);
    QCOMPARE(game.area->palette().color(QPalette::Window), chosen);
    const QImage shot = game.area->grab().toImage();
    QCOMPARE(shot.pixelColor(700, 400), chosen);
    QCOMPARE(shot.pixelColor(470, 30), chosen);
    // 标签4 keeps its own pink.
    QCOMPARE(shot.pixelColor(480 + 303, 8 + 54), Pink);
    // Behind the panel too, though the style may shade a group box a little.
    const QColor panel = shot.pixelColor(20, 20);
    QVERIFY2(qAbs(panel.red() - chosen.red()) + qAbs(panel.green() - chosen.green())
                 + qAbs(panel.blue() - chosen.blue()) < 12,
             qPrintable(panel.name()));
}

void tst_SelectionPanel::panelReadableOnEveryColour_data()
{
    QTest::addColumn<QColor>("colour"); // invalid: the pink the window starts with
    QTest::addColumn<bool>("blackText");

    QTest::newRow("pink start") << QColor() << true;
    QTest::newRow("white") << QColor(Qt::white) << true;
    QTest::newRow("yellow") << QColor(Qt::yellow) << true;
    QTest::newRow("light grey") << QColor(0xc0, 0xc0, 0xc0) << true;
    QTest::newRow("middle grey") << QColor(0x80, 0x80, 0x80) << true;
    QTest::newRow("red") << QColor(Qt::red) << true;
    QTest::newRow("dark grey") << QColor(0x40, 0x40, 0x40) << false;
    QTest::newRow("blue") << QColor(Qt::blue) << false;
    QTest::newRow("dark red") << QColor(0x80, 0, 0) << false;
    QTest::newRow("dark green") << QColor(0, 0x40, 0) << false;
    QTest::newRow("black") << QColor(Qt::black) << false;
}

// Whatever colour the picker gives, the panel's words keep a contrast a person
// can read (4.5 to 1 at least): black where it reads, light on a dark colour.
// 标签4 and the start button keep the colours the layout gives them.
void tst_SelectionPanel::panelReadableOnEveryColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, blackText);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    if (colour.isValid())
        game.control<ColourPicker>("颜色选择器1")->setCurrentColour(colour);
    const QColor ground = colour.isValid() ? colour : Pink;
    const QImage shot = game.area->grab().toImage();
    QCOMPARE(shot.pixelColor(470, 30), ground);

    auto *panel = game.control("分组框1");
    for (const char *name : {"标签1", "选择框1", "选择框2", "选择框3", "zx", "标签2", "标签3"}) {
        auto *control = game.control(name);
        // Beside a check box's mark: the words alone.
        QRect words(control->mapTo(game.area, QPoint(0, 0)), control->size());
        if (auto *box = qobject_cast<QCheckBox *>(control))
            words.setLeft(words.left() + box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 2);
        const double seen = textContrast(shot, words, ground);
        QVERIFY2(seen >= 4.5, qPrintable(QStringLiteral("%1: %2 to 1").arg(QString::fromUtf8(name)).arg(seen)));
        QCOMPARE(control->palette().color(QPalette::WindowText) == QColor(Qt::black), blackText);
    }
    QCOMPARE(panel->palette().color(QPalette::Window), ground);
    auto *label4 = game.control("标签4");
    QCOMPARE(label4->palette().color(QPalette::Window), Pink);
    QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(Qt::black));
    auto *start = game.control("按钮1");
    QCOMPARE(start->palette().color(QPalette::ButtonText), game.window.palette().color(QPalette::ButtonText));
}

// The sprites are animations with names; the picker says which colour it
// holds, from the window's own pink on.
void tst_SelectionPanel::readByAScreenReader()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    const QStringList names{QStringLiteral("第一个精灵"), QStringLiteral("第二个精灵"), QStringLiteral("第三个精灵")};
    for (int n = 1; n <= 3; ++n) {
        QAccessibleInterface *sprite
            = QAccessible::queryAccessibleInterface(game.control(QStringLiteral("图片框%1").arg(n).toUtf8()));
        QVERIFY(sprite);
        QCOMPARE(sprite->role(), QAccessible::Animation);
        QCOMPARE(sprite->text(QAccessible::Name), names[n - 1]);
    }
    auto *picker = game.control<ColourPicker>("颜色选择器1");
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(picker);
    QVERIFY(reading);
    QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("界面颜色：") + ColourPicker::colourWords(Pink));
    picker->setCurrentColour(Qt::black);
    QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("界面颜色：黑色"));
    QCOMPARE(reading->text(QAccessible::Value), QStringLiteral("黑色"));
    QVERIFY(reading->actionInterface());
    QVERIFY(reading->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

QTEST_MAIN(tst_SelectionPanel)
#include "tst_selectionpanel.moc"
