// A TunePlayer built from the command line, as the program builds its own,
// so that what it says reaches standard error just as in the program, and
// what it plays reaches the sound server the environment names. Each line on
// standard input asks for a tune: "PLAYS NAME", NAME a built-in tune
// (StartTune, ReselectTune, MainWindowMusic) or a file. The player goes, and
// the probe ends, when standard input closes.
// Usage: tuneplayer_probe MODULE SOUNDFONTS OUTPUTS   (comma-separated, "" for none)

#include "media/catalogue.h"
#include "sound/tuneplayer.h"

#include <QFile>
#include <QStringList>

#include <iostream>
#include <string>

namespace {

QStringList list(const char *text)
{
    return QString::fromLocal8Bit(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QByteArray tune(const QString &name)
{
    for (const char *builtIn : {media::StartTune, media::ReselectTune, media::MainWindowMusic}) {
        if (QString::fromLatin1(builtIn).endsWith(QLatin1Char('/') + name + QLatin1String(".mid")))
            return media::bytes(builtIn);
    }
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    TunePlayer player(QString::fromLocal8Bit(argv[1]), list(argv[2]), list(argv[3]));
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 2)
            player.play(tune(words.at(1)), words.at(0).toInt());
    }
    return 0;
}
