/*
 * Computes the stroke-count test. verdictIndex converts both texts with convert::textToNumber and
 * takes the absolute difference, which convert::toInt32 narrows. verdictText maps an index from 0
 * to 25 onto the table and gives a null string otherwise, so callers tell "no verdict" by isNull.
 */
#include "tools/relation.h"

#include "base/convert.h"

#include <array>
#include <cmath>
#include <string_view>

std::int32_t RelationIndex = 0;

namespace relation {
namespace {

constexpr std::array<std::u16string_view, verdictCount> verdicts = {
    u"亲密无间！",       u"永远和你在一起！", u"水火不相容！",     u"知心朋友！",
    u"心上人！",         u"帮你做事的人！",   u"帮你的人！",       u"面和心不合！",
    u"男女关系不正常！", u"情投意合！",       u"关系马虎！",       u"尊敬你的人！",
    u"爱你的人！",       u"适合你的！",       u"说你坏话的人！",   u"克星！",
    u"救星！",           u"忠心的人！",       u"狼心狗肺的人！",   u"单相思！",
    u"山盟海誓！",       u"情敌！",           u"服从你的人！",     u"永远在一起！",
    u"相伴终生！",       u"恨你又爱你！",
};

} // namespace

std::int32_t verdictIndex(const QString &mine, const QString &theirs)
{
    const double a = convert::textToNumber(mine);
    const double b = convert::textToNumber(theirs);
    return convert::toInt32(std::fabs(a - b));
}

QString verdictText(std::int32_t index)
{
    // Negative indexes and indexes from 26 up have no verdict.
    if (index < 0 || index >= verdictCount)
        return {};
    const std::u16string_view text = verdicts[std::size_t(index)];
    // The views point into string literals, so the data lives for the whole run.
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

} // namespace relation
