#pragma once

#include <QProxyStyle>

// The menu bar's style, which marks the item the keyboard stands on (after
// Alt or F10) as it marks an open one; Qt's own style shows nothing there
// until a menu opens.
class MenuBarMarks : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
