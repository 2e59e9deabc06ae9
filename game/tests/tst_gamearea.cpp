/*
 * Tests GameArea end to end through GameFixture, with FakeServices standing in for message boxes,
 * tunes and random draws. A data table pins every control's class, parent, geometry, visibility
 * and text. Further tests check the first look, mouse tracking and loaded sprites. Synthetic mouse
 * moves check which modifier states make a sprite or the help button jump, and how far, as the
 * window size changes. Game handlers are called directly to walk the phases, with each phase read
 * back from control visibility and timer intervals. A last test lets the real timers fire while
 * boxes are open, to show that handlers never nest inside themselves.
 */
#include "base/convert.h"
#include "base/fonts.h"
#include "game/colourpicker.h"
#include "game/spritebox.h"
#include "game/tests/gamefixture.h"
#include "game/trackingbutton.h"
#include "media/catalogue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// The window colour the game starts with; other tests compare it with the area, 标签4 and the
// picker.
const QColor Pink = convert::fromBgr(0x00C080FF);

const QString StartTitle = QStringLiteral("操作说明：");
const QString StartText = QStringLiteral(
    "移动你的鼠标到每个图像上面然后尽力点击图像，如果能点击的话，你就成功了！\r\n"
    "如果你的鼠标移动速度不够快，当然点击不到图像中的人物。\r\n"
    "实在做不到也不要紧，十分钟后系统会自动给出提示的，祝你好运！");
const QString TauntTitle = QStringLiteral("哈哈哈……");
const QString TauntText = QStringLiteral("怎么样，我老人家的身法够灵活吧！快认输吧……嘻嘻。");
const QString OfferTitle = QStringLiteral("领教了吧，嘻嘻……");
const QString OfferText = QStringLiteral("怎么样，不能点击到图像吧！点击‘确定’给你指导。");
const QString HintTitle = QStringLiteral("好吧，让我来告诉你吧：");
const QString HintText = QStringLiteral("现在你试一下先按住Alt键，再点击图片……");
const QString RealHintTitle1 = QStringLiteral("呵呵……");
const QString RealHintText1 = QStringLiteral("呵呵，跟你开个玩笑了！这次真的告诉你哦！");
const QString RealHintTitle2 = QStringLiteral("呵呵");
const QString RealHintText2 = QStringLiteral("按住Alt键，然后去点击该按钮即可！^-^");
const QString CatchTitle = QStringLiteral("我认输，你成功了！！！");
const QString CatchText = QStringLiteral(
    "哇哈哈……还是您的手法够快！我老人家这么快的身手都让你给抓到了！你好厉害耶！");

// A plain mouse movement over the widget, as mouse tracking delivers it.
void moveOver(QWidget *widget, Qt::KeyboardModifiers modifiers)
{
    // Any point inside the widget will do; the global position is given so the event carries a
    // consistent screen point.
    const QPointF local(5, 5);
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, modifiers);
    // Delivered synchronously, so the game has reacted by the time this returns.
    QCoreApplication::sendEvent(widget, &move);
}

// Decodes the tests' modifier state: bit 1 is Ctrl, bit 2 Shift, bit 4 Alt. For example, 5 gives
// Ctrl with Alt.
Qt::KeyboardModifiers modifiersOf(int state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & 1)
        modifiers |= Qt::ControlModifier;
    if (state & 2)
        modifiers |= Qt::ShiftModifier;
    if (state & 4)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// Which handler a box belongs to, by its title.
QString handlerOf(const QString &title)
{
    // Both real-hint titles map to one name, so its two consecutive boxes count as one handler.
    if (title == TauntTitle)
        return QStringLiteral("taunt");
    if (title == OfferTitle)
        return QStringLiteral("offer help");
    if (title == RealHintTitle1 || title == RealHintTitle2)
        return QStringLiteral("real hint");
    return title;
}

} // namespace

class tst_GameArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controls_data();
    void controls();
    void noOtherControls();
    void initialLook();
    void initialBehaviour();
    void panelTextsFit();
    void modifiers_data();
    void modifiers();
    void jumpBounds_data();
    void jumpBounds();
    void jumpMovesSidewaysFirst();
    void negativeBounds();
    void catchSprite_data();
    void catchSprite();
    void phases();
    void helpButtonAbovePanel_data();
    void helpButtonAbovePanel();
    void boxesDoNotPileUp();
};

// Done once for the whole run, before any fixture builds a window.
void tst_GameArea::initTestCase()
{
    installFontSubstitutes();
}

void tst_GameArea::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");

    // Each row's tag is the control's object name; `inside` is the object name of its parent
    // widget.
    const QString panel = QStringLiteral("分组框1");
    const QString area = QStringLiteral("GameArea");
    QTest::newRow("分组框1") << "QGroupBox" << area << QRect(0, 0, 460, 65) << true << "";
    QTest::newRow("标签1") << "QLabel" << panel << QRect(24, 8, 81, 24) << true << "游戏精灵设置：";
    QTest::newRow("选择框1") << "QCheckBox" << panel << QRect(111, 8, 69, 24) << true << "一个精灵";
    QTest::newRow("选择框2") << "QCheckBox" << panel << QRect(181, 8, 69, 24) << true << "二个精灵";
    QTest::newRow("选择框3") << "QCheckBox" << panel << QRect(251, 8, 69, 24) << true << "三个精灵";
    QTest::newRow("zx") << "QCheckBox" << panel << QRect(320, 10, 135, 20) << true << "用自己的图片做精灵";
    QTest::newRow("标签2") << "QLabel" << panel << QRect(24, 32, 80, 24) << true << "界面颜色设置：";
    QTest::newRow("颜色选择器1") << "ColourPicker" << panel << QRect(136, 32, 72, 24) << true << "";
    QTest::newRow("标签3") << "QLabel" << panel << QRect(236, 32, 80, 24) << true << "选好精灵点击：";
    QTest::newRow("按钮1") << "QPushButton" << panel << QRect(326, 37, 124, 24) << true << "开始游戏";
    QTest::newRow("按钮2") << "QPushButton" << area << QRect(8, 8, 80, 24) << false << "重选精灵";
    QTest::newRow("按钮3") << "TrackingButton" << area << QRect(3, 37, 304, 24) << false
                         << "好哥哥，我真的点击不到耶！快快告诉我怎么样做吧。";
    QTest::newRow("标签4") << "QLabel" << area << QRect(480, 8, 305, 56) << true
                         << "游戏玩法：选好精灵，然后按开始游戏即可！";
    // Sprite boxes and the two game-time buttons start hidden, and the panel shows.
    QTest::newRow("图片框1") << "SpriteBox" << area << QRect(104, 72, 80, 80) << false << "";
    QTest::newRow("图片框2") << "SpriteBox" << area << QRect(232, 72, 80, 80) << false << "";
    QTest::newRow("图片框3") << "SpriteBox" << area << QRect(352, 72, 80, 80) << false << "";
}

void tst_GameArea::controls()
{
    QFETCH(QString, kind);
    QFETCH(QString, inside);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(QString, text);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    // The data tag is the object name, so the same string finds the control.
    auto *control = game.control(QTest::currentDataTag());
    QVERIFY(control);
    QCOMPARE(control->metaObject()->className(), kind);
    QCOMPARE(control->parentWidget()->objectName(), inside);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), shown);
    QString shownText;
    // The text is read from whichever kind of control it is; the colour picker and sprite boxes
    // give an empty string.
    if (auto *label = qobject_cast<QLabel *>(control))
        shownText = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shownText = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        shownText = box->title();
    QCOMPARE(shownText, text);
}

// Nothing left over from the form editor: every widget is one of the table's.
void tst_GameArea::noOtherControls()
{
    GameFixture game;
    QStringList names;
    // Only direct children of the area and of the panel are listed, so inner parts of a control,
    // such as the picker's menu, do not count.
    for (const QWidget *parent : {static_cast<QWidget *>(game.area), game.control("分组框1")}) {
        for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            names << child->objectName();
    }
    names.sort();
    QStringList expected{"分组框1", "标签1", "选择框1", "选择框2", "选择框3", "zx", "标签2",
                         "颜色选择器1", "标签3", "按钮1", "按钮2", "按钮3", "标签4",
                         "图片框1", "图片框2", "图片框3"};
    expected.sort();
    QCOMPARE(names, expected);

    // The game's three timers must be its only direct QTimer children.
    QStringList timers;
    for (const QTimer *timer : game.area->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        timers << timer->objectName();
    timers.sort();
    QCOMPARE(timers, (QStringList{"时钟1", "时钟2", "时钟3"}));
}

void tst_GameArea::initialLook()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));

    // The area and 标签4 fill their own backgrounds, so the pink shows even where the style would
    // paint something else.
    QVERIFY(game.area->autoFillBackground());
    QCOMPARE(game.area->palette().color(QPalette::Window), Pink);

    auto *label4 = game.control<QLabel>("标签4");
    QCOMPARE(label4->font().family(), QStringLiteral("宋体"));
    QCOMPARE(label4->font().pixelSize(), 20);
    QCOMPARE(label4->font().weight(), QFont::Normal);
    QVERIFY(label4->autoFillBackground());
    QCOMPARE(label4->palette().color(QPalette::Window), Pink);
    QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(label4->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(label4->wordWrap());
    // Twenty characters of 20 px do not fit one line of 305 px, and two lines fit the height.
    QVERIFY(label4->fontMetrics().horizontalAdvance(label4->text()) > label4->width());
    QVERIFY(label4->heightForWidth(label4->width()) <= label4->height());

    for (const char *name : {"标签1", "标签2", "标签3"}) {
        auto *label = game.control<QLabel>(name);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!label->wordWrap());
    }
    for (const char *name : {"选择框1", "选择框2", "选择框3", "zx"}) {
        auto *box = game.control<QCheckBox>(name);
        QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY2(!box->isChecked(), name);
    }
    QCOMPARE(game.control<ColourPicker>("颜色选择器1")->currentColour(), Pink);

    // The window colour shows around the panel, and 标签4 is pink as well.
    const QImage shot = game.window.grab().toImage();
    // (700, 400) lies outside the panel (460 × 65) and outside 标签4, so only the area's own fill
    // can colour it.
    QCOMPARE(shot.pixelColor(700, 400), Pink);
    // (783, 62) lies two pixels inside 标签4's bottom-right corner (480 + 305, 8 + 56).
    QCOMPARE(shot.pixelColor(480 + 303, 8 + 54), Pink);
}

void tst_GameArea::initialBehaviour()
{
    GameFixture game;
    for (const char *name : {"时钟1", "时钟2", "时钟3"})
        QCOMPARE(game.interval(name), 0);
    for (const char *name : {"图片框1", "图片框2", "图片框3"}) {
        auto *sprite = game.control<SpriteBox>(name);
        QVERIFY2(sprite->hasMouseTracking(), name);
        QCOMPARE(sprite->focusPolicy(), Qt::NoFocus);
        // Polls, because a sprite box loads its picture on a worker and reports hasImage only
        // later.
        QTRY_VERIFY2(sprite->hasImage(), name);
    }
    QVERIFY(game.control("按钮3")->hasMouseTracking());
    QVERIFY(game.services.boxes.isEmpty());
    QVERIFY(game.services.tunes.isEmpty());
}

// The panel's captions show whole in the default font. The cell of a
// full-width colon may pass a label's edge; its ink must not.
void tst_GameArea::panelTextsFit()
{
    GameFixture game;
    for (const char *name : {"标签1", "标签2", "标签3"}) {
        auto *label = game.control<QLabel>(name);
        // The right edge of the drawn ink counts, not the advance, so a wide colon cell may
        // overhang without failing.
        const int ink = label->fontMetrics().tightBoundingRect(label->text()).right();
        QVERIFY2(ink < label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 inks to %2").arg(name).arg(ink)));
        QVERIFY2(label->sizeHint().height() <= label->height(), name);
    }
    for (const char *name : {"选择框1", "选择框2", "选择框3", "zx", "按钮1", "按钮2", "按钮3"}) {
        auto *button = game.control<QAbstractButton>(name);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool checkBox = qobject_cast<QCheckBox *>(button);
        // The room is the style's content rect for the control kind, which leaves out the check
        // box indicator and the button frame.
        const QRect room = button->style()->subElementRect(
            checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        const int ink = button->fontMetrics().tightBoundingRect(button->text()).width();
        QVERIFY2(ink <= room.width(),
                 qPrintable(QStringLiteral("%1 inks %2 in %3").arg(name).arg(ink).arg(room.width())));
    }
}

void tst_GameArea::modifiers_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("moves");

    for (const char *control : {"图片框1", "图片框2", "图片框3", "按钮3"}) {
        const bool helpButton = QByteArray(control) == "按钮3";
        for (int state = 0; state <= 7; ++state) {
            // Ctrl alone holds the sprites, Alt alone the help button.
            const bool moves = state != (helpButton ? 4 : 1);
            // Eight states per control, 32 rows in all; for example, state 5 (Ctrl with Alt) still
            // moves a sprite, because only Ctrl alone holds one.
            QTest::addRow("%s state %d", control, state) << QString::fromUtf8(control) << state << moves;
        }
    }
}

void tst_GameArea::modifiers()
{
    QFETCH(QString, control);
    QFETCH(int, state);
    QFETCH(bool, moves);

    GameFixture game;
    // Hidden controls are shown first, so the move reaches a visible widget as it would in play.
    auto *widget = game.control(control.toUtf8().constData());
    widget->show();
    const QPoint before = widget->pos();
    // The next two draws become the new left and top.
    game.services.draws = {17, 23};
    moveOver(widget, modifiersOf(state));
    QCOMPARE(widget->pos(), moves ? QPoint(17, 23) : before);
    // A jump asks for exactly two bounds, one horizontal and one vertical; a held control asks for
    // none.
    QCOMPARE(game.services.randomBounds.size(), moves ? 2 : 0);
    QVERIFY(game.services.boxes.isEmpty());
}

void tst_GameArea::jumpBounds_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    for (const char *control : {"图片框1", "图片框2", "图片框3", "按钮3"}) {
        // The expected bounds match the outer size less 120 across and less 80 down: 800 − 120 =
        // 680, 600 − 80 = 520, 1366 − 120 = 1246, 740 − 80 = 660.
        QTest::addRow("800x600 %s", control) << QSize(800, 600) << QString::fromUtf8(control) << 680 << 520;
        QTest::addRow("1366x740 %s", control) << QSize(1366, 740) << QString::fromUtf8(control) << 1246 << 660;
    }
}

// The bounds follow the window's size now; the fake draws the bound itself,
// so each jump lands on the far corner of its range.
void tst_GameArea::jumpBounds()
{
    QFETCH(QSize, outer);
    QFETCH(QString, control);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    // Starts at the default size and then resizes, so the bounds must come from the current size,
    // not the starting one.
    GameFixture game(QSize(800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    game.resizeOuter(outer);
    QCOMPARE(game.window.frameGeometry().size(), outer);
    // Confirms the frame is counted: the client area is smaller than the outer size asked for.
    QVERIFY(game.window.size() != outer);
    auto *widget = game.control(control.toUtf8().constData());
    widget->show();
    moveOver(widget, Qt::NoModifier);
    QCOMPARE(game.services.randomBounds, (QList<int>{horizontal, vertical}));
    QCOMPARE(widget->pos(), QPoint(horizontal, vertical));
}

// Left written before top: the sprite shows two moves, sideways first.
void tst_GameArea::jumpMovesSidewaysFirst()
{
    // Logs every Move event, so the test sees each intermediate position and not only the final
    // one.
    class MoveLog : public QObject
    {
    public:
        QList<QPoint> moves;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Move)
                moves << static_cast<QMoveEvent *>(event)->pos();
            return false;
        }
    };

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control("图片框2");
    sprite->show();
    MoveLog log;
    sprite->installEventFilter(&log);
    game.services.draws = {300, 200};
    // 图片框2 starts at (232, 72); drawing (300, 200) should pass through (300, 72).
    game.area->jump(2, 0);
    QCOMPARE(log.moves, (QList<QPoint>{{300, 72}, {300, 200}}));
}

// Below 120 x 80 the bounds are negative; only 图片框1 takes the absolute value.
void tst_GameArea::negativeBounds()
{
    GameFixture game(QSize(100, 60));
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    QCOMPARE(game.window.frameGeometry().size(), QSize(100, 60));

    // Three jumps each take two draws, six values in all.
    game.services.draws = {-15, -7, -15, -7, -15, -7};
    game.area->jump(1, 0);
    game.area->jump(2, 0);
    game.area->chase(0);
    // With an outer size of 100 × 60, the bounds are 100 − 120 = −20 and 60 − 80 = −20, passed on
    // unchanged even though they are negative.
    QCOMPARE(game.services.randomBounds, (QList<int>{-20, -20, -20, -20, -20, -20}));
    // Only this sprite lands on the absolute values of the draws; the other sprite and the help
    // button keep the negative ones.
    QCOMPARE(game.control("图片框1")->pos(), QPoint(15, 7));
    QCOMPARE(game.control("图片框2")->pos(), QPoint(-15, -7));
    QCOMPARE(game.control("按钮3")->pos(), QPoint(-15, -7));
}

void tst_GameArea::catchSprite_data()
{
    QTest::addColumn<QString>("sprite");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("caught");

    QTest::newRow("图片框1 with Ctrl") << "图片框1" << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("图片框1 alone") << "图片框1" << Qt::KeyboardModifiers() << true;
    QTest::newRow("图片框2 with Ctrl") << "图片框2" << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("图片框3 with Ctrl") << "图片框3" << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("图片框3 alone") << "图片框3" << Qt::KeyboardModifiers() << false;
}

// Each press on 图片框1 gives in again; nothing else changes.
void tst_GameArea::catchSprite()
{
    QFETCH(QString, sprite);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, caught);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *widget = game.control(sprite.toUtf8().constData());
    widget->show();
    const QPoint place = widget->pos();
    // Left, right, then left: each left press should give one box when caught, and the right press
    // none.
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, QPoint(40, 40));
    QTest::mouseClick(widget, Qt::RightButton, modifiers, QPoint(40, 40));
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, QPoint(40, 40));

    // Two boxes when caught, one per left press; 图片框1 is caught with or without Ctrl.
    QCOMPARE(game.services.boxes.size(), caught ? 2 : 0);
    for (const FakeServices::Box &box : game.services.boxes) {
        QCOMPARE(box.title, CatchTitle);
        QCOMPARE(box.text, CatchText);
    }
    // Catching moves nothing and does not bring back the panel.
    QCOMPARE(widget->pos(), place);
    QVERIFY(game.control("分组框1")->isVisible());
}

// The game's phase lives in the controls' visibility and the timers' intervals.
void tst_GameArea::phases()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    FakeServices &services = game.services;
    auto *panel = game.control("分组框1");
    auto *reselectButton = game.control("按钮2");
    auto *helpButton = game.control("按钮3");
    auto *label4 = game.control("标签4");
    const QByteArray startTune = media::bytes(media::StartTune);
    const QByteArray reselectTune = media::bytes(media::ReselectTune);
    QVERIFY(!startTune.isEmpty());
    QVERIFY(!reselectTune.isEmpty());
    QVERIFY(startTune != reselectTune);

    // Every phase hides 标签4; the timer values use the fixture's coding, where 0 means stopped.
    auto expectPhase = [&](bool panelShown, bool reselectShown, bool helpShown, int t1, int t2, int t3) {
        QCOMPARE(panel->isVisible(), panelShown);
        QCOMPARE(reselectButton->isVisible(), reselectShown);
        QCOMPARE(helpButton->isVisible(), helpShown);
        QVERIFY(!label4->isVisible());
        QCOMPARE(game.interval("时钟1"), t1);
        QCOMPARE(game.interval("时钟2"), t2);
        QCOMPARE(game.interval("时钟3"), t3);
    };
    // Clears the recorded boxes afterwards, so each step checks only the boxes it caused.
    auto expectBoxes = [&](const QList<QPair<QString, QString>> &expected) {
        QCOMPARE(services.boxes.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(services.boxes[i].title, expected[i].first);
            QCOMPARE(services.boxes[i].text, expected[i].second);
        }
        services.boxes.clear();
    };

    // Start: the timers already run while the instructions are open.
    bool timersRanDuringBox = false;
    // Called while the box is open, so it records the timers as they stood during the
    // instructions.
    services.onMessageBox = [&](const FakeServices::Box &) {
        timersRanDuringBox = game.interval("时钟1") == 380000 && game.interval("时钟2") == 30000;
    };
    game.area->start();
    QVERIFY(timersRanDuringBox);
    expectPhase(false, true, false, 380000, 30000, 0);
    expectBoxes({{StartTitle, StartText}});
    QCOMPARE(services.tunes.size(), 1);
    QCOMPARE(services.tunes[0].smf, startTune);
    QCOMPARE(services.tunes[0].plays, 5);

    services.onMessageBox = nullptr;
    game.area->taunt();
    expectBoxes({{TauntTitle, TauntText}});
    expectPhase(false, true, false, 380000, 30000, 0);

    // Offer help: the button shows only once the box has gone.
    bool helpShownDuringBox = true;
    services.onMessageBox = [&](const FakeServices::Box &) { helpShownDuringBox = helpButton->isVisible(); };
    game.area->offerHelp();
    QVERIFY(!helpShownDuringBox);
    expectBoxes({{OfferTitle, OfferText}});
    expectPhase(false, true, true, 380000, 30000, 0);
    game.area->offerHelp();
    expectBoxes({{OfferTitle, OfferText}});
    expectPhase(false, true, true, 380000, 30000, 0);

    // Chase with Alt alone: the button stays, yet the timers are written.
    services.onMessageBox = nullptr;
    const QPoint stored = helpButton->pos();
    moveOver(helpButton, Qt::AltModifier);
    QCOMPARE(helpButton->pos(), stored);
    QVERIFY(services.randomBounds.isEmpty());
    // Alt alone holds the button, yet 时钟1 and 时钟2 are already stopped and 时钟3 runs at 60 s.
    expectPhase(false, true, true, 0, 0, 60000);
    services.draws = {500, 300};
    moveOver(helpButton, Qt::ControlModifier);
    QCOMPARE(helpButton->pos(), QPoint(500, 300));
    expectPhase(false, true, true, 0, 0, 60000);

    // Real hint: parked between its two boxes.
    QList<QPoint> placesDuringBoxes;
    services.onMessageBox = [&](const FakeServices::Box &) { placesDuringBoxes << helpButton->pos(); };
    game.area->realHint();
    // The first box opens at the place the button was chased to; the second opens after it has
    // been moved to (8, 32).
    QCOMPARE(placesDuringBoxes, (QList<QPoint>{{500, 300}, {8, 32}}));
    expectBoxes({{RealHintTitle1, RealHintText1}, {RealHintTitle2, RealHintText2}});
    expectPhase(false, true, true, 0, 0, 60000);

    // Hint: hidden once its box has gone, timers as they were.
    services.draws = {400, 100};
    moveOver(helpButton, Qt::NoModifier);
    bool helpShownDuringHint = false;
    services.onMessageBox = [&](const FakeServices::Box &) { helpShownDuringHint = helpButton->isVisible(); };
    game.area->hint();
    // During the hint's box the button still shows; it is hidden only after the box closes.
    QVERIFY(helpShownDuringHint);
    expectBoxes({{HintTitle, HintText}});
    expectPhase(false, true, false, 0, 0, 60000);

    // An armed 时钟3 still parks the hidden button.
    services.onMessageBox = nullptr;
    game.area->realHint();
    expectBoxes({{RealHintTitle1, RealHintText1}, {RealHintTitle2, RealHintText2}});
    // The button is moved to the parking place even though it is hidden.
    QCOMPARE(helpButton->pos(), QPoint(8, 32));
    QVERIFY(helpButton->isHidden());

    // Re-select: the panel returns, 标签4 does not, 时钟3 runs on.
    game.area->reselect();
    // 时钟3 stays at 60 s, because Re-select does not touch it.
    expectPhase(true, false, false, 0, 0, 60000);
    expectBoxes({});
    QCOMPARE(services.tunes.size(), 2);
    QCOMPARE(services.tunes[1].smf, reselectTune);
    QCOMPARE(services.tunes[1].plays, 1);

    // A second Start counts afresh and plays its tune again.
    game.area->start();
    expectPhase(false, true, false, 380000, 30000, 60000);
    // Remaining times close to the full intervals show that Start restarted both timers instead of
    // leaving them running.
    QVERIFY(game.timer("时钟1")->remainingTime() > 379000);
    QVERIFY(game.timer("时钟2")->remainingTime() > 29000);
    expectBoxes({{StartTitle, StartText}});
    QCOMPARE(services.tunes.size(), 3);
    QCOMPARE(services.tunes[2].smf, startTune);
    QCOMPARE(services.tunes[2].plays, 5);
}

void tst_GameArea::helpButtonAbovePanel_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::newRow("stored place") << QPoint(3, 37);
    QTest::newRow("parking place") << QPoint(8, 32);
}

// After Re-select a shown help button still lies over the panel and takes the click.
void tst_GameArea::helpButtonAbovePanel()
{
    QFETCH(QPoint, place);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *helpButton = game.control<QPushButton>("按钮3");
    // Both places put the button partly over the panel, which is visible after Re-select.
    helpButton->move(place);
    helpButton->show();
    QVERIFY(game.control("分组框1")->isVisible());
    // The probe point, such as (153, 49) for the stored place, lies inside the button and inside
    // the panel, so the button must be the child on top.
    QCOMPARE(game.area->childAt(place + QPoint(150, 12)), helpButton);
}

// Timers keep firing while a box is open; a handler whose own box is still
// open skips its turn, so the nesting stays bounded.
void tst_GameArea::boxesDoNotPileUp()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    game.control("按钮3")->show();

    QStringList open;
    int deepest = 0;
    bool nestedInItself = false;
    bool timersStopped = false;
    // Each box runs a short nested event loop, so the 5 ms timers fire handlers inside it; `open`
    // is the stack of handlers whose boxes are still open.
    game.services.onMessageBox = [&](const FakeServices::Box &box) {
        const QString handler = handlerOf(box.title);
        // A handler already on the stack that opens another box has run inside its own box.
        nestedInItself = nestedInItself || open.contains(handler);
        open << handler;
        deepest = qMax(deepest, int(open.size()));
        // Caps the depth so the test ends even if handlers did recurse.
        if (open.size() < 8) // without the guard this would recurse without end
            QTest::qWait(40);
        // The game must not stop its timers to keep boxes from stacking up.
        timersStopped = timersStopped || !game.timer("时钟1")->isActive()
            || !game.timer("时钟2")->isActive() || !game.timer("时钟3")->isActive();
        open.removeLast();
    };
    // 5 ms intervals make every handler fire many times during the 300 ms wait.
    for (const char *name : {"时钟1", "时钟2", "时钟3"})
        game.timer(name)->start(5);
    QTest::qWait(300);
    for (const char *name : {"时钟1", "时钟2", "时钟3"})
        game.timer(name)->stop();

    QVERIFY(!nestedInItself);
    // Three timers give at most three different handlers open at once when none nests inside
    // itself.
    QVERIFY2(deepest <= 3, qPrintable(QString::number(deepest)));
    QVERIFY(!timersStopped);
    // The timers really did fire while boxes were open.
    QVERIFY(deepest >= 2);
    // At least six boxes show that the handlers kept running over the whole wait.
    QVERIFY(game.services.boxes.size() >= 6);
}

QTEST_MAIN(tst_GameArea)
#include "tst_gamearea.moc"
