// The floor for start-up and memory: what the program's first frames show,
// built the plainest way Qt offers. A maximised window with the same menu
// tree and the panel's Chinese words in the same fonts, and once that window
// is first drawn, a frameless red splash of the same size and words, modal,
// gone after six seconds. No icon, no sprites, no sound, no style sheet.
#include "base/fonts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// Pixel size rather than point size, so the text covers the same screen pixels whatever the
// display's DPI.
QFont pixelFont(const char *family, int pixels)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    return font;
}

// Creates a text control of the given type as a child of parent, at a fixed geometry, so neither
// the panel nor the splash needs layouts; it returns the control for further setup.
template <typename Control>
Control *place(QWidget *parent, const char *text, QRect where)
{
    auto *control = new Control(QString::fromUtf8(text), parent);
    control->setGeometry(where);
    return control;
}

// The program's menu tree, so the menu bar costs the same to build; the actions are left
// unconnected.
void fillMenus(QMenuBar *bar)
{
    QMenu *about = bar->addMenu(QStringLiteral("关于"));
    about->addAction(QStringLiteral("关于本程序"));
    about->addAction(QStringLiteral("退出程序"));
    QMenu *tools = bar->addMenu(QStringLiteral("其他小工具"));
    tools->addAction(QStringLiteral("微型万年历"));
    QMenu *tests = tools->addMenu(QStringLiteral("神奇测试"));
    tests->addAction(QStringLiteral("你和他的关系"));
    tests->addAction(QStringLiteral("猜猜你的年龄"));
}

// A plain QWidget paints no background, so the pink Window colour shows only because
// autoFillBackground is on.
QWidget *panel()
{
    auto *area = new QWidget;
    QPalette pink = area->palette();
    pink.setColor(QPalette::Window, QColor(255, 128, 192));
    area->setPalette(pink);
    area->setAutoFillBackground(true);

    auto *group = new QGroupBox(area);
    group->setGeometry(0, 0, 460, 65);
    place<QLabel>(group, "游戏精灵设置：", {24, 8, 81, 24});
    place<QCheckBox>(group, "一个精灵", {111, 8, 69, 24});
    place<QCheckBox>(group, "二个精灵", {181, 8, 69, 24});
    place<QCheckBox>(group, "三个精灵", {251, 8, 69, 24});
    place<QCheckBox>(group, "用自己的图片做精灵", {320, 10, 135, 20});
    place<QLabel>(group, "界面颜色设置：", {24, 32, 80, 24});
    auto *colour = new QToolButton(group);
    colour->setGeometry(136, 32, 72, 24);
    place<QLabel>(group, "选好精灵点击：", {236, 32, 80, 24});
    place<QPushButton>(group, "开始游戏", {326, 37, 124, 24});
    // Hidden controls still cost their construction and fonts, as in the program, without being
    // drawn.
    place<QPushButton>(area, "重选精灵", {8, 8, 80, 24})->hide();
    place<QPushButton>(area, "好哥哥，我真的点击不到耶！快快告诉我怎么样做吧。", {3, 37, 304, 24})->hide();
    auto *rules = place<QLabel>(area, "游戏玩法：选好精灵，然后按开始游戏即可！", {480, 8, 305, 56});
    rules->setFont(pixelFont("宋体", 20));
    rules->setWordWrap(true);
    // Three hidden 80 by 80 placeholders, one at each sprite position.
    for (const int left : {104, 232, 352}) {
        auto *sprite = new QWidget(area);
        sprite->setGeometry(left, 72, 80, 80);
        sprite->hide();
    }
    return area;
}

// Runs in its own modal exec loop and returns only after the dialog closes; the dialog and its
// labels live on this stack frame.
void splash()
{
    QDialog window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(427, 327);
    QPalette red = window.palette();
    red.setColor(QPalette::Window, Qt::red);
    window.setPalette(red);
    const QFont kai = pixelFont("楷体_GB2312", 14);
    place<QLabel>(&window, "荣誉出品", {120, 96, 56, 24})->setFont(kai);
    place<QLabel>(&window, "禾木工作室", {88, 128, 240, 48})->setFont(pixelFont("楷体_GB2312", 48));
    auto *credits = place<QLabel>(&window, "禾木工作室·制作　二〇二六年十二月", {153, 176, 121, 32});
    credits->setFont(kai);
    credits->setWordWrap(true);
    auto *link = place<QLabel>(&window, "<a href=\"mailto:x\">点击这里与我联系</a>", {176, 208, 112, 16});
    link->setFont(kai);
    // Subtracts the dialog's own centre (213,163 for 427 by 327) from the centre of the available
    // area; with no primary screen, the dialog stays where Qt puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    // The timer's context is the dialog, so a close that comes earlier drops it.
    QTimer::singleShot(6000, &window, &QDialog::close);
    window.exec();
}

// Opens the splash once the window it watches is first on screen.
class FirstExpose : public QObject
{
public:
    using QObject::QObject;

protected:
    // The cast holds because the filter is only installed on the main window's QWindow.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            // Removing the filter on the first real expose stops later exposes, from restores or
            // uncovering, from opening another splash.
            window->removeEventFilter(this);
            // A zero timer starts the modal exec after this event has been delivered rather than
            // inside its delivery.
            QTimer::singleShot(0, this, splash);
        }
        // Never consumes the event, so the window still paints.
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutes();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("嘻哈豆v3.0"));
    fillMenus(window.menuBar());
    window.setCentralWidget(panel());
    // A normal geometry is set before maximising, so the window has a size to restore to.
    window.setGeometry(50, 50, 800, 600);
    // Forces the native window so that windowHandle() returns a QWindow before show; without this
    // call it would be null here.
    window.winId();
    // The filter's parent is the main window, so it is deleted with it.
    window.windowHandle()->installEventFilter(new FirstExpose(&window));
    window.showMaximized();
    return app.exec();
}
