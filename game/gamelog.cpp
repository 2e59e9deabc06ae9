/*
 * Defines the game's logging category and turns file names into UTF-8 for log lines, one UTF-16
 * unit at a time.
 */
#include "game/gamelog.h"

#include <QString>

Q_LOGGING_CATEGORY(lcGame, "xhd.game")

namespace gamelog {

QByteArray printableName(const QString &fileName)
{
    QString out;
    out.reserve(fileName.size());
    for (const QChar c : fileName) {
        switch (c.unicode()) {
        // Backslash first, so an escape written below cannot be mistaken for one already in the
        // name.
        case '\\': out += u"\\\\"; continue;
        case '\t': out += u"\\t"; continue;
        case '\n': out += u"\\n"; continue;
        case '\r': out += u"\\r"; continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            out += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

} // namespace gamelog
