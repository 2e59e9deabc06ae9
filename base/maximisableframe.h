#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>

class QTimer;
class QWidget;

// Keeps a window's frame at fixed outer bounds while it is not maximised,
// and lets it be maximised all the same; restoring brings the bounds back.
//
// While the window is neither maximised nor minimised, the window manager is
// asked not to offer resizing (Motif hints); maximise, minimise, move and
// close stay. Window managers that withdraw maximising along with resizing
// (openbox does) show it in their list of allowed actions and get resizing
// back. Where resizing is offered, or another program resizes the window,
// the size is put back at once.
class MaximisableFrame : public QObject, public QAbstractNativeEventFilter
{
public:
    MaximisableFrame(QWidget *window, QRect normalFrame);
    ~MaximisableFrame() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool isNormal() const;
    void withholdResizing();
    void checkMaximiseKept();
    void keepNormalFrame();
    void queueCheck();

    QWidget *m_window;
    QRect m_normalFrame;
    QTimer *m_restoring;
    QTimer *m_settled;
    quint32 m_allowedActionsAtom = 0;
    quint32 m_frameExtentsAtom = 0;
    bool m_sizedByCompositor = false;
    bool m_withheld = false;
    bool m_resizingNeeded = false;
    bool m_placing = false;
    bool m_checkQueued = false;
};
