/*
 * Shows one date as lunar text in a combo box with a single item. setDate clamps the date to a
 * fixed range, rewrites that item through lunardate::text, tells the accessibility bus the name
 * changed and emits dateChanged. Keys and the wheel step the date through setDate. Instead of a
 * list, the drop-down is a popup frame holding a QCalendarWidget; it is built on the first
 * showPopup and reused after that. Its clicked and activated signals go through pickFromPopup, and
 * the frame's mouse presses pass through eventFilter.
 */
#include "tools/lunardatebox.h"

#include "base/accessiblefactory.h"
#include "tools/lunardate.h"
#include "tools/lunardateboxaccessible.h"
#include "tools/monthcalendar.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

LunarDateBox::LunarDateBox(QWidget *parent)
    : QComboBox(parent)
{
    installAccessibleInterface<LunarDateBox, LunarDateBoxAccessible>();
    // The box has one entry, its current date, whose text is rewritten.
    addItem(QString());
    // m_date starts as a null QDate, so this first call never matches it and always writes the
    // item text; no receiver is connected yet when it emits.
    setDate(QDate::currentDate());
}

// createPopup gives these same bounds to the calendar, so a date picked there is never changed by
// the clamp in setDate.
QDate LunarDateBox::minimumDate() { return QDate(100, 1, 1); }
QDate LunarDateBox::maximumDate() { return QDate(9999, 12, 31); }

void LunarDateBox::setDate(QDate date)
{
    if (!date.isValid())
        return;
    // The clamp runs before the equality test. Stepping a day past 9999-12-31 gives 10000-01-01,
    // which clamps back to the current date and returns without a signal.
    date = std::clamp(date, minimumDate(), maximumDate());
    if (date == m_date)
        return;
    m_date = date;
    setItemText(0, lunardate::text(m_date));
    // The accessible Name is built from currentText, so it changes with the item text.
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    emit dateChanged(m_date);
}

void LunarDateBox::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down and F4 still open the calendar through QComboBox.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Keypad arrows carry KeypadModifier, and masking it off lets them step the date like the main
    // arrows do.
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            setDate(m_date.addDays(1));
            return;
        case Qt::Key_Down:
        case Qt::Key_Left:
            setDate(m_date.addDays(-1));
            return;
        // addMonths keeps the day where it can and otherwise takes the month's last day: PageUp on
        // Jan 31 gives Feb 28 or 29.
        case Qt::Key_PageUp:
            setDate(m_date.addMonths(1));
            return;
        case Qt::Key_PageDown:
            setDate(m_date.addMonths(-1));
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            return; // would move through the one entry; nothing to do
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}

void LunarDateBox::wheelEvent(QWheelEvent *event)
{
    // angleDelta is in eighths of a degree, 120 per notch. 240 steps two days forward, while a
    // part-notch of 60 gives 0 and is dropped rather than carried over.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        setDate(m_date.addDays(steps));
    // Accepted even at zero steps, so the wheel event does not reach the parent widget.
    event->accept();
}

void LunarDateBox::createPopup()
{
    // A Qt::Popup frame closes when the user clicks outside it; the filter installed here sees
    // those presses first.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->installEventFilter(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setDateRange(minimumDate(), maximumDate());
    monthcalendar::nameControls(m_calendar);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &LunarDateBox::pickFromPopup);
    connect(m_calendar, &QCalendarWidget::activated, this, &LunarDateBox::pickFromPopup);
}

void LunarDateBox::showPopup()
{
    if (!m_popup)
        createPopup();
    // Keys or the wheel may have moved the date since the last opening, so the selection is set
    // again each time.
    m_calendar->setSelectedDate(m_date);
    m_popup->setFont(font());
    m_popup->setMinimumWidth(width());
    m_popup->adjustSize();

    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QSize size = m_popup->size();
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // Below the box by default. If that would pass the screen's bottom, the popup goes above
        // the box instead.
        if (pos.y() + size.height() > avail.bottom() + 1)
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        // The max keeps the upper bound of the clamp from falling below the lower one when the
        // popup is wider than the screen. Example: right edge 1919, width 300, box at x 1800 gives
        // x 1620.
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - size.width())));
        pos.setY(std::max(pos.y(), avail.top()));
    }
    m_popup->move(pos);
    m_popup->show();
    // The focus goes to the grid so that arrow keys and Enter move and pick a day there.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void LunarDateBox::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

void LunarDateBox::pickFromPopup(QDate date)
{
    // A double click gives clicked and then activated; the second setDate sees the same date and
    // returns at once.
    setDate(date);
    hidePopup();
}

bool LunarDateBox::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the box itself closes the open calendar; it must not be
    // replayed to the box, which would open it again at once.
    if (watched == m_popup && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press anywhere else keeps the default replay, so a click on another widget closes the
        // popup and also reaches that widget.
        if (rect().contains(mapFromGlobal(mouse->globalPosition().toPoint())))
            m_popup->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QComboBox::eventFilter(watched, event);
}
