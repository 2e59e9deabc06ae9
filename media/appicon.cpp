/*
 * Builds window icons from the built-in AppIcon: the title bar's icon holds only its 16-pixel
 * picture, and appIcon adds each drawn PNG size to that.
 */
#include "media/appicon.h"

#include "media/catalogue.h"

#include <QSize>
#include <QString>

namespace media {

QIcon appIcon()
{
    QIcon icon = titleBarIcon();
    for (const int size : AppIconDrawnSizes)
        icon.addFile(QStringLiteral(":/media/AppIcon-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon titleBarIcon()
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(AppIcon), QSize(16, 16));
    return icon;
}

} // namespace media
