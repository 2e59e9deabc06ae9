// The yardstick for start-up, memory and idle figures: one window, one label
// with Chinese text, so font fallback is paid here as in the program.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("基准"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("嘻哈豆，你好"), &window));
    window.resize(240, 80);
    window.show();
    return app.exec();
}
