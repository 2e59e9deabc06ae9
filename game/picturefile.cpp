#include "game/picturefile.h"

#include "game/gamelog.h"

#include <QFile>
#include <QFileInfo>

namespace picturefile {
namespace {

QByteArray tooLarge(const QString &fileName)
{
    qCWarning(lcGame, "picture %s is larger than %lld bytes and is not read",
              qUtf8Printable(fileName), MaxBytes);
    return {};
}

QByteArray unreadable(const QString &fileName, const QString &why)
{
    qCWarning(lcGame, "picture %s cannot be read: %s", qUtf8Printable(fileName),
              qUtf8Printable(why));
    return {};
}

} // namespace

QByteArray read(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    // Only regular files: a pipe or a device could block or never end.
    const QFileInfo info(fileName);
    if (!info.isFile())
        return unreadable(fileName, QStringLiteral("not a regular file"));
    if (info.size() > MaxBytes)
        return tooLarge(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(fileName, file.errorString());

    // Read in pieces rather than trusting the size: the file may grow meanwhile.
    QByteArray bytes;
    bytes.reserve(info.size());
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
