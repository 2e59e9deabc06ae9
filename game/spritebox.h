#pragma once

#include "game/spriteload.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class QTimer;

// A picture box for one sprite: plays a GIF (or shows a still picture) fitted
// whole into the box, aspect ratio kept, letting the window colour show
// through transparent pixels. It reports plain mouse movement with the
// modifier state and left button presses; what they do is the game's business.
//
// A picture is read and decoded on a worker, each frame once, at the size the
// box shows it, and kept; after the first pass an animation is only drawn. The
// first frame shows as soon as it is ready, the others join when all are. A
// picture that would cost more than the bounds in picturecost.h is not shown
// at all, and the box says why on standard error.
class SpriteBox : public QWidget
{
    Q_OBJECT

public:
    enum class Content { Empty, Loading, Image, NoImage };

    explicit SpriteBox(QWidget *parent = nullptr);
    ~SpriteBox() override;

    // A picture built into the program; no bytes leave the box empty.
    void setPicture(const QByteArray &bytes);
    // The file the player picked: read, measured and decoded on a worker.
    // Returns at once; no name leaves the box empty.
    void loadPicture(const QString &fileName);

    Content content() const { return m_content; }
    bool hasImage() const { return m_content == Content::Image; }

signals:
    void mouseMoved(int modifierState);
    void leftButtonDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load(const PictureSource &source);
    void showFirstFrame(LoadedPicture picture);
    void addFrames(LoadedFrames frames);
    void refuse(const QString &fault);
    void abandonLoad();
    void play();
    void nextFrames();
    void nextFrame();
    void schedule(int delayMs, bool start);

    QTimer *m_timer;
    Content m_content = Content::Empty;
    // The file shown, named in the line a refused picture gives.
    QString m_fileName;
    // The step of the load under way, cancelled when another picture comes
    // or the box goes; its worker stops within a read of the file.
    QFuture<void> m_loading;
    // Which load a finished step belongs to: one replaced meanwhile is dropped.
    quint64 m_loadNumber = 0;
    QSize m_canvas;
    QList<SpriteFrame> m_frames;
    int m_loopCount = 0;
    // Whether m_frames holds every frame of a pass.
    bool m_allFrames = true;
    qsizetype m_current = 0;
    qint64 m_due = 0; // when the frame shown ends, in ms of the monotonic clock
    int m_passes = 0;
    // A GIF whose loop count has run out stays on its last frame.
    bool m_playedOut = false;
};
