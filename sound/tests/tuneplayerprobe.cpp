// A TunePlayer built from the command line, as the program builds its own,
// so that what it says reaches standard error just as in the program. Exit
// status 0 when silent, 3 with sound; on standard output "module loaded"
// when the sound module was mapped by then.
//
// Plays StartTune five times, and as soon as the player has set itself up,
// ReselectTune once, stops and quits. With "whole" and a tune file, it plays
// that tune once instead and quits once the output has closed after it; with
// "twice", it plays it again a second after the first play is over.
// Usage: tuneplayer_probe MODULE SOUNDFONTS OUTPUTS [whole|twice FILE]   (comma-separated, "" for none)

#include "media/catalogue.h"
#include "sound/tuneplayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QStringList list(const char *text)
{
    return QString::fromLocal8Bit(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool twice = argc == 6 && qstrcmp(argv[4], "twice") == 0;
    const bool whole = twice || (argc == 6 && qstrcmp(argv[4], "whole") == 0);
    if (argc != 4 && !whole)
        return 2;
    TunePlayer player(QString::fromLocal8Bit(argv[1]), list(argv[2]), list(argv[3]), &app);
    if (whole) {
        QFile tune(QString::fromLocal8Bit(argv[5]));
        if (!tune.open(QIODevice::ReadOnly))
            return 2;
        player.setRestDelay(std::chrono::milliseconds(500));
        const QByteArray smf = tune.readAll();
        struct Again
        {
            bool pending;
            QDeadlineTimer at{QDeadlineTimer::Forever};
        };
        auto again = std::make_shared<Again>(Again{twice});
        QObject::connect(&player, &TunePlayer::setUpFinished, &app, [&player, smf, again](bool withSound) {
            if (!withSound)
                QCoreApplication::exit(0);
            auto *poll = new QTimer(&player);
            QObject::connect(poll, &QTimer::timeout, &player, [&player, smf, again] {
                if (!again->pending) {
                    if (!player.isPlaying() && !player.isOutputOpen())
                        QCoreApplication::exit(3);
                } else if (again->at.isForever()) {
                    if (!player.isPlaying())
                        again->at.setRemainingTime(1000);
                } else if (again->at.hasExpired()) {
                    again->pending = false;
                    player.play(smf);
                }
            });
            poll->start(50);
        });
        player.play(smf);
        return app.exec();
    }
    QObject::connect(&player, &TunePlayer::setUpFinished, &app, [&player](bool withSound) {
        player.play(media::bytes(media::ReselectTune));
        player.stop();
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libxihadou-sound"))
            std::puts("module loaded");
        QCoreApplication::exit(withSound ? 3 : 0);
    });
    player.play(media::bytes(media::StartTune), 5);
    return app.exec();
}
