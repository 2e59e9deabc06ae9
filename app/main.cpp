#include "app/desktopservices.h"
#include "app/mainwindow.h"
#include "app/modalwindows.h"
#include "app/qtchinese.h"
#include "base/fonts.h"
#include "game/picturecost.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if XHD_HAVE_XCB
#  include <xcb/xcb.h>
#endif

Q_LOGGING_CATEGORY(lcApp, "xhd.app")

namespace {

// Without a display Qt aborts with a core dump; say so plainly instead.
bool haveDisplay()
{
#if XHD_HAVE_XCB
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return true;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
#else
    return true;
#endif
}

void warnWithoutChineseFont()
{
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        qCWarning(lcApp) << "no font with Chinese characters is installed; texts will show as boxes"
                            " (install fonts-arphic-uming or fonts-noto-cjk)";
}

} // namespace

int main(int argc, char *argv[])
{
    if (!haveDisplay()) {
        std::fprintf(stderr, "xihadou: cannot open the display \"%s\"; it needs a desktop to show its windows\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("xihadou"));
    QApplication::setDesktopFileName(QStringLiteral(XHD_APP_ID));
    qtchinese::install(&app);
    // Only the main window ends the program; the splash may close first.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();
    // One limit for every decoder of the program: what a full-size frame
    // within the game's bounds may take.
    QImageReader::setAllocationLimit(picturecost::DecoderLimitMiB);

    DesktopServices services;
    ModalWindows windows;
    MainWindow window(services, windows);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    window.setGeometry(MainWindow::normalFrame);
    window.move(MainWindow::normalFrame.topLeft());
    window.showMaximized();
    QTimer::singleShot(0, &app, warnWithoutChineseFont);
    return app.exec();
}
