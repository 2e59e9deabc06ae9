#include "game/picturefile.h"

#include "game/gamelog.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picturefile {
namespace {

QByteArray tooLarge(const QString &fileName)
{
    qCWarning(lcGame, "picture %s is larger than %lld bytes and is not read",
              gamelog::printableName(fileName).constData(), MaxBytes);
    return {};
}

QByteArray unreadable(const QString &fileName, const QString &why)
{
    qCWarning(lcGame, "picture %s cannot be read: %s", gamelog::printableName(fileName).constData(),
              qUtf8Printable(why));
    return {};
}

} // namespace

QByteArray read(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    // Open first, then look at what was opened: between a look at the name
    // and an open by name the file could be swapped for a pipe, whose open
    // would wait for a writer forever. O_NONBLOCK makes that open return at
    // once; on a regular file it changes nothing.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unreadable(fileName, qt_error_string(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unreadable(fileName, file.errorString());
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return unreadable(fileName, qt_error_string(errno));
    // Only regular files: a pipe or a device could block or never end.
    if (!S_ISREG(info.st_mode))
        return unreadable(fileName, QStringLiteral("not a regular file"));
    if (info.st_size > MaxBytes)
        return tooLarge(fileName);

    // Read in pieces rather than trusting the size: the file may grow meanwhile.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = file.read(piece.data(), piece.size())) > 0) {
        if (bytes.size() + got > MaxBytes)
            return tooLarge(fileName);
        bytes.append(piece.constData(), got);
    }
    if (got < 0)
        return unreadable(fileName, file.errorString());
    return bytes;
}

} // namespace picturefile
