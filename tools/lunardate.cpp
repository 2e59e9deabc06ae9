#include "tools/lunardate.h"

#include <QLibrary>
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

// The library is opened at the first lunar date rather than linked: it and
// the GIO it pulls in would otherwise add to every start of the program, while
// only the calendar window needs it.
struct LunarLibrary
{
    decltype(&lunar_date_new) newDate = nullptr;
    decltype(&lunar_date_free) freeDate = nullptr;
    decltype(&lunar_date_set_solar_date) setSolarDate = nullptr;
    decltype(&lunar_date_strftime) format = nullptr;
    decltype(&lunar_date_error_quark) errorQuark = nullptr;
    decltype(&g_object_unref) unref = nullptr;

    bool ok() const { return newDate && freeDate && setSolarDate && format && errorQuark && unref; }

    static const LunarLibrary &get()
    {
        static const LunarLibrary library = open();
        return library;
    }

private:
    static LunarLibrary open()
    {
        QLibrary file(QStringLiteral("lunar-date-3.0"), 1);
        LunarLibrary l;
        l.newDate = reinterpret_cast<decltype(l.newDate)>(file.resolve("lunar_date_new"));
        l.freeDate = reinterpret_cast<decltype(l.freeDate)>(file.resolve("lunar_date_free"));
        l.setSolarDate = reinterpret_cast<decltype(l.setSolarDate)>(file.resolve("lunar_date_set_solar_date"));
        l.format = reinterpret_cast<decltype(l.format)>(file.resolve("lunar_date_strftime"));
        l.errorQuark = reinterpret_cast<decltype(l.errorQuark)>(file.resolve("lunar_date_error_quark"));
        // GObject comes with the library, so it is looked up there too.
        l.unref = reinterpret_cast<decltype(l.unref)>(file.resolve("g_object_unref"));
        if (!l.ok())
            qCWarning(lcLunarDate, "the lunar-date library cannot be loaded (%s); the calendar shows "
                                   "Gregorian dates only", qUtf8Printable(file.errorString()));
        return l;
    }
};

// lunar_date_free() (3.0.1) frees the date's fields but leaves the object
// itself, 1,776 bytes a date; the object goes with the last reference. Its
// finalizer is GObject's own and touches none of the freed fields.
struct LunarDateDeleter
{
    void operator()(LunarDate *date) const
    {
        const LunarLibrary &library = LunarLibrary::get();
        library.freeDate(date);
        library.unref(date);
    }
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
    const LunarLibrary &library = LunarLibrary::get();
    if (!library.ok())
        return std::nullopt;
    const std::unique_ptr<LunarDate, LunarDateDeleter> lunar(library.newDate());
    GError *error = nullptr;
    library.setSolarDate(lunar.get(), GDateYear(date.year()), GDateMonth(date.month()),
                         GDateDay(date.day()), 0, &error);
    if (error) {
        // Dates beyond the tables are expected while the user leafs through.
        if (error->domain != library.errorQuark() || error->code != LUNAR_DATE_ERROR_YEAR)
            qCWarning(lcLunarDate, "no lunar date for %s: %s",
                      qPrintable(date.toString(Qt::ISODate)), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    const std::unique_ptr<gchar, GFreeDeleter> fields(
        library.format(lunar.get(), "%(nian) %(yue) %(ri)"));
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

QString withoutLunarDay(QDate date, NoLunarDay why)
{
    if (!date.isValid())
        return {};
    const QString note = why == NoLunarDay::NoTables ? QStringLiteral("（农历日期不可用）")
                                                     : QStringLiteral("（超出农历表范围）");
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day()) + note;
}

QString text(QDate date)
{
    if (const std::optional<LunarDay> day = fromGregorian(date))
        return compose(*day);
    return withoutLunarDay(date, LunarLibrary::get().ok() ? NoLunarDay::OutOfRange : NoLunarDay::NoTables);
}

} // namespace lunardate
