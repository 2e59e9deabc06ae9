/*
 * Checks that picturefile::read returns a file's bytes, and returns an empty array with a warning
 * for whatever it cannot read or whatever exceeds picturefile::MaxBytes. Each read row rebuilds a
 * scratch folder holding a small file, an empty file, a folder and a named pipe, then reads one of
 * them by name. An empty name yields an empty array with no warning.
 */
#include "game/picturefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_PictureFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void tooLarge();
};

void tst_PictureFile::read_data()
{
    QTest::addColumn<QString>("name"); // relative to a scratch folder; empty stays empty
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("empty name") << QString() << QByteArray() << false;
    // The explicit length of 11 keeps the bytes after the embedded NUL, which a plain C string
    // would cut off.
    QTest::newRow("regular file") << "picture.bmp" << QByteArray("BM\0\x01\x02 bytes", 11) << false;
    QTest::newRow("empty file") << "empty.gif" << QByteArray() << false;
    QTest::newRow("missing file") << "missing.jpg" << QByteArray() << true;
    QTest::newRow("folder") << "folder" << QByteArray() << true;
    // Opening a pipe for reading would wait for a writer forever.
    QTest::newRow("pipe") << "pipe.gif" << QByteArray() << true;
}

void tst_PictureFile::read()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QFETCH(bool, warns);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QFile picture(dir.filePath("picture.bmp"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray("BM\0\x01\x02 bytes", 11));
    picture.close();
    QFile empty(dir.filePath("empty.gif"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(dir.mkdir("folder"));
    // mkfifo returns 0 on success; the pipe is given no writer.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.gif")).constData(), 0600), 0);

    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^picture .* cannot be read"));
    // An empty name is passed on as an empty string, so that row reaches read with no path at all
    // rather than one built from the folder.
    const QString fileName = name.isEmpty() ? QString() : dir.filePath(name);
    QCOMPARE(picturefile::read(fileName), expected);
}

void tst_PictureFile::tooLarge()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Sparse: takes no room on disk, and must not be read into memory either.
    QFile huge(QDir(scratch.path()).filePath("huge.gif"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte past the limit is the smallest size that read must refuse.
    QVERIFY(huge.resize(picturefile::MaxBytes + 1));
    huge.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^picture .* is larger than 268435456 bytes"));
    QVERIFY(picturefile::read(huge.fileName()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_PictureFile)
#include "tst_picturefile.moc"
