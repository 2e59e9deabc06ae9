// Writes the pictures of the end-to-end picture test into the folder given:
// GIFs of huge screens and frames, a 4000 x 3000 JPEG photo, and pictures
// made to cost their decoder work or memory out of all proportion to their
// files, one of them in a format other than its name says, one full of text.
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
        {"scan-bomb.jpg", testpictures::scanBombJpeg({4096, 4096}, 3000)},
        {"stray-byte.jpg", testpictures::strayByteJpeg({8000, 8000})},
        {"run-length.bmp", testpictures::runLengthBmp({4096, 4096})},
        {"large.png", testpictures::encoded(testpictures::bands({4096, 4096}), "png")},
        {"xpm-inside.jpg", testpictures::encoded(testpictures::bands({2048, 2048}), "xpm")},
        {"text-chunks.png", testpictures::textChunksPng(30, 7'900'000)},
        {"separate-scans.jpg", testpictures::separateScansJpeg({8192, 8192})},
    };
    for (const auto &[name, bytes] : pictures) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    // 200 MiB of zeros, sparse on disk.
    QFile zeros(folder.filePath(QStringLiteral("zeros.jpg")));
    if (!zeros.open(QIODevice::WriteOnly) || !zeros.resize(qint64(200) << 20)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(zeros.fileName()), qPrintable(zeros.errorString()));
        return 1;
    }
    return 0;
}
