#include "app/qtchinese.h"

#include "app/toolkitwords.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>

Q_LOGGING_CATEGORY(lcChinese, "xhd.locale")

namespace qtchinese {

void formatLikeChina()
{
    const char *const variable = "LC_ALL";
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray was = qgetenv(variable);
    qputenv(variable, "zh_CN.UTF-8");
    // Qt reads the system locale from the environment once, at its first use.
    (void)QLocale::system();
    if (wasSet)
        qputenv(variable, was);
    else
        qunsetenv(variable);
}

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

    // Asked before Qt's, installed or not; it knows only the words Qt lacks.
    auto *words = new ToolkitWords(app);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcChinese, "Qt's Chinese translations (qtbase_zh_CN.qm) are not in %s; the toolkit's"
                             " own buttons and dialogs show English (install qt6-translations-l10n)",
                  qUtf8Printable(folder.isEmpty() ? QStringLiteral("(no folder)") : folder));
        QCoreApplication::installTranslator(words);
        return false;
    }
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.release());
    QCoreApplication::installTranslator(words);
    return true;
}

} // namespace qtchinese
