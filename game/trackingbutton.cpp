/*
 * Turns every pointer move over the button, pressed or not, into a mouseMoved signal carrying
 * rules' modifier state.
 */
#include "game/trackingbutton.h"

#include "game/rules.h"

#include <QMouseEvent>

TrackingButton::TrackingButton(QWidget *parent) : QPushButton(parent)
{
    setMouseTracking(true);
}

void TrackingButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    emit mouseMoved(rules::modifierState(event->modifiers()));
}
