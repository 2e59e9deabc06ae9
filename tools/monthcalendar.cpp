/*
 * Applies three adjustments to a QCalendarWidget once its form is set up. fitToSize asks for the
 * minimum size again after each one-pixel font step. skipInTabOrder lowers focus policies, and
 * nameControls finds Qt's inner child widgets by their object names; a name that finds no child is
 * skipped.
 */
#include "tools/monthcalendar.h"

#include <QCalendarWidget>
#include <QFontInfo>
#include <QSpinBox>
#include <QToolButton>

namespace monthcalendar {

void fitToSize(QCalendarWidget *calendar)
{
    constexpr int smallestReadable = 8; // pixels
    const QSize box = calendar->size();
    QFont font = calendar->font();
    // QFontInfo gives the real pixel size even when the font was set in points.
    int pixels = QFontInfo(font).pixelSize();
    // minimumSizeHint is asked again after each setFont. The loop also stops at 8 pixels even if
    // the calendar still does not fit: from 12 pixels it takes at most four steps.
    while (pixels > smallestReadable) {
        const QSize needed = calendar->minimumSizeHint();
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
        font.setPixelSize(--pixels);
        calendar->setFont(font);
    }
}

void skipInTabOrder(QCalendarWidget *calendar)
{
    calendar->setFocusPolicy(Qt::ClickFocus);
    const auto children = calendar->findChildren<QWidget *>();
    for (QWidget *child : children) {
        // Only children that accept Tab are changed; NoFocus children keep it.
        if (child->focusPolicy() & Qt::TabFocus)
            child->setFocusPolicy(Qt::ClickFocus);
    }
}

void nameControls(QCalendarWidget *calendar)
{
    const auto name = [calendar](const char *objectName, const QString &text) {
        if (auto *control = calendar->findChild<QWidget *>(QLatin1String(objectName)))
            control->setAccessibleName(text);
    };
    name("qt_calendar_prevmonth", QStringLiteral("上个月"));
    name("qt_calendar_nextmonth", QStringLiteral("下个月"));
    name("qt_calendar_yearedit", QStringLiteral("年份"));
    name("qt_calendar_calendarview", QStringLiteral("日期"));
    if (calendar->accessibleName().isEmpty())
        calendar->setAccessibleName(QStringLiteral("月历"));
    // The year button shows the year's digits alone; it is read as "2026年".
    auto *year = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    if (!year)
        return;
    const auto nameYear = [year](int shown) { year->setAccessibleName(QStringLiteral("%1年").arg(shown)); };
    nameYear(calendar->yearShown());
    // The button is the connection's context, so the renaming ends when the button is destroyed.
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, year,
                     [nameYear](int shownYear, int) { nameYear(shownYear); });
}

} // namespace monthcalendar
