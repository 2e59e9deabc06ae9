#include "app/qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>

Q_LOGGING_CATEGORY(lcChinese, "xhd.locale")

namespace qtchinese {

QString qtFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool install(QCoreApplication *app, const QString &folder)
{
    // Month and day names come from the locale data built into Qt, so the
    // calendar is Chinese even when the translations are missing.
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    QLocale::setDefault(chinese);

    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcChinese, "Qt's Chinese translations (qtbase_zh_CN.qm) are not in %s; the toolkit's"
                             " own buttons and dialogs show English (install qt6-translations-l10n)",
                  qUtf8Printable(folder.isEmpty() ? QStringLiteral("(no folder)") : folder));
        return false;
    }
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.release());
    return true;
}

} // namespace qtchinese
