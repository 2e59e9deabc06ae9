#include "media/catalogue.h"

#include "media/medialog.h"

#include <QFile>

namespace media {

QByteArray bytes(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMedia, "no built-in item %s", path);
        return {};
    }
    return file.readAll();
}

} // namespace media
