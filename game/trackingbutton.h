#pragma once

#include <QPushButton>

// A push button that reports every mouse movement over it, buttons pressed or
// not, with the modifier state: the help button that runs away.
class TrackingButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TrackingButton(QWidget *parent = nullptr);

signals:
    void mouseMoved(int modifierState);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
