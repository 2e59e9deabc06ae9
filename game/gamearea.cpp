#include "game/gamearea.h"
#include "ui_gamearea.h"

#include "base/services.h"
#include "game/rules.h"
#include "game/spriteaccessible.h"
#include "media/catalogue.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace {

constexpr int HelpOfferMs = 380000;
constexpr int TauntMs = 30000;
constexpr int RealHintMs = 60000;
constexpr int StartTunePlays = 5;
constexpr QPoint HelpButtonParking{8, 32};

QTimer *gameTimer(const char *name, QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    // Minutes-long intervals: a coarse timer would round them to whole seconds.
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

} // namespace

GameArea::GameArea(Services &services, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::GameArea>()),
      m_services(services),
      时钟1(gameTimer("时钟1", this)),
      时钟2(gameTimer("时钟2", this)),
      时钟3(gameTimer("时钟3", this))
{
    spriteaccessible::install();
    ui->setupUi(this);
    // Before the first choice the picker shows the colour the window has.
    ui->颜色选择器1->setCurrentColour(palette().color(QPalette::Window));

    for (int n = 1; n <= 3; ++n) {
        connect(sprite(n), &SpriteBox::mouseMoved, this, [this, n](int state) { jump(n, state); });
        connect(spriteCheckBox(n), &QCheckBox::clicked, this, [this, n] { showOrHideSprite(n); });
    }
    connect(ui->图片框1, &SpriteBox::leftButtonDown, this, &GameArea::catchSprite);
    connect(ui->zx, &QCheckBox::clicked, this, &GameArea::ownPicture);
    connect(ui->颜色选择器1, &ColourPicker::colourChanged, this, &GameArea::windowColour);

    connect(ui->按钮1, &QPushButton::clicked, this, &GameArea::start);
    connect(ui->按钮2, &QPushButton::clicked, this, &GameArea::reselect);
    connect(ui->按钮3, &TrackingButton::mouseMoved, this, &GameArea::chase);
    connect(ui->按钮3, &QPushButton::clicked, this, &GameArea::hint);
    connect(时钟1, &QTimer::timeout, this, &GameArea::offerHelp);
    connect(时钟2, &QTimer::timeout, this, &GameArea::taunt);
    connect(时钟3, &QTimer::timeout, this, &GameArea::realHint);
}

GameArea::~GameArea() = default;

// Drawn for the screen's scale: a finer screen gets the larger drawing.
void GameArea::loadSprites()
{
    for (int n = 1; n <= 3; ++n)
        sprite(n)->setPicture(media::bytes(media::sprite(n, devicePixelRatioF())));
}

SpriteBox *GameArea::sprite(int n) const
{
    switch (n) {
    case 1: return ui->图片框1;
    case 2: return ui->图片框2;
    case 3: return ui->图片框3;
    }
    return nullptr;
}

QCheckBox *GameArea::spriteCheckBox(int n) const
{
    switch (n) {
    case 1: return ui->选择框1;
    case 2: return ui->选择框2;
    case 3: return ui->选择框3;
    }
    return nullptr;
}

void GameArea::say(const char *text, const char *title)
{
    m_services.messageBox(this, QString::fromUtf8(text), QString::fromUtf8(title));
}

// Left first, then top: the jump shows as two moves. The bounds follow the
// main window's current outer size, whatever it is now.
void GameArea::runAway(QWidget *control, bool absolute)
{
    int left = m_services.randomInt(rules::jumpBound(window()->frameGeometry().width(), rules::SideMargin));
    if (absolute)
        left = rules::absolute(left);
    control->move(left, control->y());

    int top = m_services.randomInt(rules::jumpBound(window()->frameGeometry().height(), rules::VerticalMargin));
    if (absolute)
        top = rules::absolute(top);
    control->move(control->x(), top);
}

void GameArea::jump(int n, int modifierState)
{
    SpriteBox *box = sprite(n);
    if (!box || modifierState == rules::SpritesHold)
        return;
    // Only the first sprite keeps clear of the window's left and top edges.
    runAway(box, n == 1);
}

void GameArea::catchSprite()
{
    say("哇哈哈……还是您的手法够快！我老人家这么快的身手都让你给抓到了！你好厉害耶！",
        "我认输，你成功了！！！");
}

void GameArea::showOrHideSprite(int n)
{
    QCheckBox *box = spriteCheckBox(n);
    if (box)
        sprite(n)->setVisible(box->isChecked());
}

// The dialog's outcome is not looked at: cancelling empties the first
// sprite. The file is read and decoded on a worker; the box says what it
// could not show.
void GameArea::ownPicture()
{
    const QString fileName = m_services.openFileName(
        this, QStringLiteral("JPG文件(*.jpg);;GIF文件(*.gif);;BMP文件(*.bmp)"));
    ui->图片框1->loadPicture(fileName);
}

// The panel's labels and check boxes stand on the window colour itself, so
// their words turn light where the colour is too dark for black.
void GameArea::windowColour()
{
    const QColor colour = ui->颜色选择器1->currentColour();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    QPalette panel = ui->分组框1->palette();
    panel.setColor(QPalette::WindowText, rules::panelText(colour));
    ui->分组框1->setPalette(panel);
}

void GameArea::start()
{
    m_services.playTune(media::bytes(media::StartTune), StartTunePlays);
    rules::writeInterval(时钟1, HelpOfferMs);
    rules::writeInterval(时钟2, TauntMs);
    ui->分组框1->hide();
    ui->按钮2->show();
    ui->标签4->hide();
    // The hint really comes after 380 seconds, not the ten minutes promised.
    say("移动你的鼠标到每个图像上面然后尽力点击图像，如果能点击的话，你就成功了！\r\n"
        "如果你的鼠标移动速度不够快，当然点击不到图像中的人物。\r\n"
        "实在做不到也不要紧，十分钟后系统会自动给出提示的，祝你好运！",
        "操作说明：");
}

// 标签4 stays hidden: the instructions are not brought back.
void GameArea::reselect()
{
    rules::writeInterval(时钟1, 0);
    rules::writeInterval(时钟2, 0);
    ui->分组框1->show();
    ui->按钮2->hide();
    m_services.playTune(media::bytes(media::ReselectTune));
}

void GameArea::taunt()
{
    if (m_tauntOpen)
        return;
    const QScopedValueRollback open(m_tauntOpen, true);
    say("怎么样，我老人家的身法够灵活吧！快认输吧……嘻嘻。", "哈哈哈……");
}

void GameArea::offerHelp()
{
    if (m_offerOpen)
        return;
    const QScopedValueRollback open(m_offerOpen, true);
    say("怎么样，不能点击到图像吧！点击‘确定’给你指导。", "领教了吧，嘻嘻……");
    ui->按钮3->show();
}

// The timers are written whatever the modifiers: with Alt alone held the
// button stays, yet the taunts stop and the real hint waits a fresh minute.
void GameArea::chase(int modifierState)
{
    if (ui->按钮3->isVisibleTo(this)) {
        rules::writeInterval(时钟3, RealHintMs);
        rules::writeInterval(时钟2, 0);
        rules::writeInterval(时钟1, 0);
    }
    if (modifierState == rules::HelpButtonHolds)
        return;
    // The sprites' margins, though the button is 304 wide: it may land mostly off the window.
    runAway(ui->按钮3, false);
}

// Alt does not stop the sprites; only Ctrl alone does. The hint is a joke.
void GameArea::hint()
{
    say("现在你试一下先按住Alt键，再点击图片……", "好吧，让我来告诉你吧：");
    ui->按钮3->hide();
}

void GameArea::realHint()
{
    if (m_realHintOpen)
        return;
    const QScopedValueRollback open(m_realHintOpen, true);
    say("呵呵，跟你开个玩笑了！这次真的告诉你哦！", "呵呵……");
    ui->按钮3->move(HelpButtonParking);
    say("按住Alt键，然后去点击该按钮即可！^-^", "呵呵");
}
