#include "desktopservices.h"
#include "fonts.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("xihadou"));
    QApplication::setDesktopFileName(QStringLiteral(XHD_APP_ID));
    // Only the main window ends the program; the splash may close first.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    DesktopServices services;
    MainWindow window(services);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    window.setGeometry(MainWindow::normalFrame);
    window.move(MainWindow::normalFrame.topLeft());
    window.showMaximized();
    return app.exec();
}
