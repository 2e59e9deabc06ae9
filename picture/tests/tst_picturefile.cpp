/*
 * Checks picturefile::open on a fresh scratch folder holding a file, an empty file, a folder and a
 * named pipe. For each name it checks the message given, whether a file comes back and what that
 * file reads. tooLarge checks that a file past MaxBytes is refused.
 */
#include "picture/picturefile.h"

#include <QDir>
#include <QFile>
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
    QTest::addColumn<QString>("name"); // relative to a scratch folder
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("fault"); // empty: the file opens

    // Passes a null name, not the folder's path.
    QTest::newRow("empty name") << QString() << QByteArray() << "cannot be read: no file name";
    QTest::newRow("regular file") << "picture.bmp" << QByteArray("BM\0\x01\x02 bytes", 11) << "";
    QTest::newRow("empty file") << "empty.gif" << QByteArray() << "";
    // The system's own wording follows the prefix.
    QTest::newRow("missing file") << "missing.jpg" << QByteArray() << "cannot be read: No such file or directory";
    QTest::newRow("folder") << "folder" << QByteArray() << "cannot be read: not a regular file";
    // Opening a pipe for reading would wait for a writer forever.
    QTest::newRow("pipe") << "pipe.gif" << QByteArray() << "cannot be read: not a regular file";
}

void tst_PictureFile::read()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QFETCH(QString, fault);

    // Made anew for each row, so every row sees the same entries.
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
    // A named pipe that only the owner may use. mkfifo gives 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.gif")).constData(), 0600), 0);

    const QString fileName = name.isEmpty() ? QString() : dir.filePath(name);
    QString said;
    const std::unique_ptr<QFile> file = picturefile::open(fileName, &said);
    QCOMPARE(said, fault);
    // A file comes back exactly when there is no fault.
    QCOMPARE(file != nullptr, fault.isEmpty());
    if (file)
        QCOMPARE(file->readAll(), expected);
}

void tst_PictureFile::tooLarge()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Sparse: takes no room on disk, and must not be read into memory either.
    QFile huge(QDir(scratch.path()).filePath("huge.gif"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte past the limit, and resize leaves the file sparse.
    QVERIFY(huge.resize(picturefile::MaxBytes + 1));
    huge.close();

    QString said;
    // Refused from its size alone.
    QVERIFY(!picturefile::open(huge.fileName(), &said));
    QCOMPARE(said, QStringLiteral("is larger than 268435456 bytes and is not read"));
}

// Runs without a GUI.
QTEST_GUILESS_MAIN(tst_PictureFile)
#include "tst_picturefile.moc"
