/*
 * Draws each menu bar item through the proxied style, adding the sunken state to a selected item
 * while the bar has the focus, so an item chosen by key looks like an open one.
 */
#include "app/menubarmarks.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

void MenuBarMarks::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // The bar has the focus only while the keyboard walks it.
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected)
        && !(item->state & State_Sunken)) {
        // A copy, so the state is changed for this drawing only and the caller's option stays as
        // it was.
        QStyleOptionMenuItem marked = *item;
        marked.state |= State_Sunken;
        QProxyStyle::drawControl(element, &marked, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
