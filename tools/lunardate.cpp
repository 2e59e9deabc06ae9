#include "lunardate.h"

#include <QLoggingCategory>
#include <QStringList>

#include <lunar-date/lunar-date.h>

#include <memory>

namespace lunardate {
namespace {

Q_LOGGING_CATEGORY(lcLunarDate, "xhd.tools.lunardate")

constexpr char16_t stems[] = u"甲乙丙丁戊己庚辛壬癸";
constexpr char16_t branches[] = u"子丑寅卯辰巳午未申酉戌亥";
constexpr char16_t animals[] = u"鼠牛虎兔龙蛇马羊猴鸡狗猪";
// The eleventh and twelfth months go by their popular names.
constexpr const char16_t *months[] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                      u"七", u"八", u"九", u"十", u"冬", u"腊"};
constexpr char16_t digits[] = u"一二三四五六七八九十";

struct LunarDateDeleter
{
    void operator()(LunarDate *date) const { lunar_date_free(date); }
};

struct GFreeDeleter
{
    void operator()(gchar *text) const { g_free(text); }
};

QString dayName(int day)
{
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    static constexpr const char16_t *tens[] = {u"初", u"十", u"廿"};
    return QString::fromUtf16(tens[day / 10]) + QChar(digits[day % 10 - 1]);
}

// The numeric fields of the library: "2020 *4 29" for the 29th of a leap
// fourth month.
std::optional<LunarDay> parseFields(const QString &fields)
{
    const QStringList parts = fields.split(QLatin1Char(' '));
    if (parts.size() != 3)
        return std::nullopt;
    LunarDay day;
    QString month = parts[1];
    day.leap = month.startsWith(QLatin1Char('*'));
    if (day.leap)
        month.remove(0, 1);
    bool yearOk = false, monthOk = false, dayOk = false;
    day.year = parts[0].toInt(&yearOk);
    day.month = month.toInt(&monthOk);
    day.day = parts[2].toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk)
        return std::nullopt;
    return day;
}

} // namespace

std::optional<LunarDay> fromGregorian(QDate date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > G_MAXUINT16)
        return std::nullopt;
    const std::unique_ptr<LunarDate, LunarDateDeleter> lunar(lunar_date_new());
    GError *error = nullptr;
    lunar_date_set_solar_date(lunar.get(), GDateYear(date.year()), GDateMonth(date.month()),
                              GDateDay(date.day()), 0, &error);
    if (error) {
        // Dates beyond the tables are expected while the user leafs through.
        if (error->domain != LUNAR_DATE_ERROR || error->code != LUNAR_DATE_ERROR_YEAR)
            qCWarning(lcLunarDate, "no lunar date for %s: %s",
                      qPrintable(date.toString(Qt::ISODate)), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    const std::unique_ptr<gchar, GFreeDeleter> fields(
        lunar_date_strftime(lunar.get(), "%(nian) %(yue) %(ri)"));
    std::optional<LunarDay> day = fields ? parseFields(QString::fromUtf8(fields.get())) : std::nullopt;
    if (!day || compose(*day).isEmpty()) {
        qCWarning(lcLunarDate, "unexpected lunar date for %s: %s",
                  qPrintable(date.toString(Qt::ISODate)), fields ? fields.get() : "(none)");
        return std::nullopt;
    }
    return day;
}

QString compose(const LunarDay &day)
{
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 30)
        return {};
    // The sexagenary cycle counts from 甲子 in year 4 of the common era.
    const int cycle = ((day.year - 4) % 60 + 60) % 60;
    QString out;
    out += QChar(stems[cycle % 10]);
    out += QChar(branches[cycle % 12]);
    out += u"年（";
    out += QChar(animals[cycle % 12]);
    out += u"年）";
    if (day.leap)
        out += u'闰';
    out += QString::fromUtf16(months[day.month - 1]);
    out += u'月';
    out += dayName(day.day);
    return out;
}

QString text(QDate date)
{
    if (const std::optional<LunarDay> day = fromGregorian(date))
        return compose(*day);
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日（超出农历表范围）")
        .arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace lunardate
