#include "picture/picturefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picturefile {

std::unique_ptr<QFile> open(const QString &fileName, QString *fault)
{
    auto unreadable = [fault](const QString &why) {
        *fault = QStringLiteral("cannot be read: %1").arg(why);
        return nullptr;
    };
    if (fileName.isEmpty())
        return unreadable(QStringLiteral("no file name"));
    // Open first, then look at what was opened: between a look at the name
    // and an open by name the file could be swapped for a pipe, whose open
    // would wait for a writer forever. O_NONBLOCK makes that open return at
    // once; on a regular file it changes nothing.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unreadable(qt_error_string(errno));
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unreadable(file->errorString());
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return unreadable(qt_error_string(errno));
    // Only regular files: a pipe or a device could block or never end.
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("not a regular file"));
    if (info.st_size > MaxBytes) {
        *fault = QStringLiteral("is larger than %1 bytes and is not read").arg(MaxBytes);
        return nullptr;
    }
    return file;
}

} // namespace picturefile
