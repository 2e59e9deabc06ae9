// Writes the pictures of the end-to-end picture test into the folder given:
// the two GIFs of the bug report and a 4000 x 3000 JPEG photo.
#include "tests/quality/testpictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the JPEG writer is a plugin
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    const std::pair<const char *, QByteArray> pictures[] = {
        {"huge-screen.gif", testpictures::hugeScreenGif()},
        {"huge-frames.gif", testpictures::hugeFramesGif()},
        {"photo.jpg", testpictures::photoJpeg({4000, 3000})},
    };
    for (const auto &[name, bytes] : pictures) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
