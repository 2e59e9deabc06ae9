/*
 * Registers, for each of the two Windows face names the layouts use, an ordered list of faces to
 * try in its place, so QFont can use whichever of them the system has.
 */
#include "base/fonts.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"),
                               {QStringLiteral("KaiTi_GB2312"), QStringLiteral("KaiTi"),
                                QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
}
