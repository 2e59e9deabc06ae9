#include "base/convert.h"
#include "base/fonts.h"
#include "game/colourpicker.h"
#include "game/spritebox.h"
#include "game/tests/gamefixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
    auto *swatch = picker->menu()->findChild<QToolButton *>(QStringLiteral("swatch5"));
    QVERIFY(swatch);
    const QColor chosen = QColorDialog::standardColor(5);
    QVERIFY(chosen != Pink);

    swatch->click();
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

QTEST_MAIN(tst_SelectionPanel)
#include "tst_selectionpanel.moc"
