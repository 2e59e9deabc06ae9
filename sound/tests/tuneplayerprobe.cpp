// A TunePlayer built from the command line, as the program builds its own,
// so that what it says reaches standard error just as in the program. Exit
// status 0 when silent, 3 with sound.
//
// Plays StartTune five times, and as soon as the player has set itself up,
// ReselectTune once, stops and quits. With "whole" and a tune file, it plays
// that tune once instead and quits once the device has closed after it.
// Usage: tuneplayer_probe MODULE SOUNDFONTS DRIVERS [whole FILE]   (comma-separated, "" for none)

#include "media/catalogue.h"
#include "sound/tuneplayer.h"

#include <QCoreApplication>
#include <QFile>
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
    const bool whole = argc == 6 && qstrcmp(argv[4], "whole") == 0;
    if (argc != 4 && !whole)
        return 2;
    TunePlayer player(QString::fromLocal8Bit(argv[1]), list(argv[2]), list(argv[3]), &app);
    if (whole) {
        QFile tune(QString::fromLocal8Bit(argv[5]));
        if (!tune.open(QIODevice::ReadOnly))
            return 2;
        player.setRestDelay(std::chrono::milliseconds(500));
        QObject::connect(&player, &TunePlayer::setUpFinished, &app, [&player](bool withSound) {
            if (!withSound)
                QCoreApplication::exit(0);
            auto *closed = new QTimer(&player);
            QObject::connect(closed, &QTimer::timeout, &player, [&player] {
                if (!player.isOutputOpen())
                    QCoreApplication::exit(3);
            });
            closed->start(50);
        });
        player.play(tune.readAll());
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
