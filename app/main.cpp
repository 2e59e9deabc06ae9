#include "app/desktopservices.h"
#include "app/displaycheck.h"
#include "app/enterkey.h"
#include "app/focusmarks.h"
#include "app/mainwindow.h"
#include "app/menukeys.h"
#include "app/modalkeeper.h"
#include "app/modalwindows.h"
#include "app/qtchinese.h"
#include "app/toolkitsettings.h"
#include "base/fonts.h"
#include "base/platform.h"
#include "base/x11window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

#include <optional>

Q_LOGGING_CATEGORY(lcApp, "xhd.app")

namespace {

void warnWithoutChineseFont()
{
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        qCWarning(lcApp) << "no font with Chinese characters is installed; texts will show as boxes"
                            " (install fonts-arphic-uming or fonts-noto-cjk)";
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displaycheck::choosePlatform()) {
        displaycheck::sayNoDisplay();
        return 1;
    }
    // A desktop theme's own file and colour dialogs may speak the system's
    // language; Qt's own take the Chinese translations.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The sprites repaint ten small patches a second; through shared memory
    // each waits on a round trip to the X server first, which costs more than
    // sending the few pixels along the connection.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    qtchinese::formatLikeChina();
    std::optional<displaycheck::PlatformOpening> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    toolkitsettings::keepInMemory();
    QApplication::setApplicationName(QStringLiteral(XHD_WM_CLASS));
    QApplication::setDesktopFileName(QStringLiteral(XHD_APP_ID));
    qtchinese::install(&app);
    // Only the main window ends the program; the splash may close first.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();
    app.installEventFilter(new EnterKey(&app));
    focusmarks::install(&app);
    app.installEventFilter(new ModalKeeper(&app));
    if (platform::wayland())
        app.installEventFilter(new MenuKeys(&app));

    DesktopServices services;
    ModalWindows windows(services);
    MainWindow window(services, windows);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    window.setGeometry(MainWindow::normalFrame);
    window.move(MainWindow::normalFrame.topLeft());
    // With no window manager nobody acts on "maximised": the window takes
    // the whole screen itself, and its state still says maximised.
    if (x11window::windowManagerRunning() == false && window.screen())
        window.setGeometry(window.screen()->geometry());
    window.showMaximized();
    QTimer::singleShot(0, &app, warnWithoutChineseFont);
    return app.exec();
}
