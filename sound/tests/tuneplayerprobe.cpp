// Plays StartTune five times through a TunePlayer built from the command line,
// as the program does, then once more and stops, and quits as soon as the
// player has set itself up. What the player says reaches standard error just
// as in the program. Exit status 0 when silent, 3 with sound.
// With "whole", it plays MainWindowMusic once instead and quits once the
// device has closed after it.
// Usage: tuneplayer_probe SOUNDFONTS DRIVERS [whole]   (comma-separated, "" for none)

#include "media/catalogue.h"
#include "sound/tuneplayer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

namespace {

QStringList list(const char *text)
{
    return QString::fromLocal8Bit(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && qstrcmp(argv[3], "whole") == 0))
        return 2;
    TunePlayer player(list(argv[1]), list(argv[2]), &app);
    if (argc == 4) {
        QObject::connect(&player, &TunePlayer::setUpFinished, &app, [&player](bool withSound) {
            if (!withSound)
                QCoreApplication::exit(0);
            auto *closed = new QTimer(&player);
            QObject::connect(closed, &QTimer::timeout, &player, [&player] {
                if (!player.isDeviceOpen())
                    QCoreApplication::exit(3);
            });
            closed->start(100);
        });
        player.play(media::bytes(media::MainWindowMusic));
        return app.exec();
    }
    QObject::connect(&player, &TunePlayer::setUpFinished, &app, [&player](bool withSound) {
        player.play(media::bytes(media::ReselectTune));
        player.stop();
        QCoreApplication::exit(withSound ? 3 : 0);
    });
    player.play(media::bytes(media::StartTune), 5);
    return app.exec();
}
