#pragma once

#include "picture/picturejob.h"

#include <QFutureWatcher>
#include <QList>
#include <QWidget>

// A picture box for one sprite: plays a GIF (or shows a still picture) fitted
// whole into the box, aspect ratio kept, letting the window colour show
// through transparent pixels. It reports plain mouse movement with the
// modifier state and left button presses; what they do is the game's business.
//
// A picture is read and decoded by one job on a worker, each frame once, at
// the size the box shows it, and kept; after the first pass an animation is
// only drawn. The first frame shows as soon as it is made, and the animation
// plays once every frame is in. A picture that would cost more than its
// bounds is not shown at all, and the box says why on standard error.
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
    void takeFrame(int index);
    void jobFinished();
    void refuse(const QString &fault);
    void play();
    void schedule(int delayMs, bool start);
    void stopPlaying();
    void strike(qint64 nowMs);
    void nextFrame();

    // The job loading the picture shown; cancelled when another comes or the
    // box goes, and then it stops within a row or a read of the file.
    QFutureWatcher<PictureFrame> m_job;
    Content m_content = Content::Empty;
    // The file shown, named in the line a refused picture gives.
    QString m_fileName;
    QList<PictureFrame> m_frames;
    qsizetype m_current = 0;
    // Whether the frame shown waits for the shared clock, and until when
    // (ms of its clock).
    bool m_playing = false;
    qint64 m_due = 0;
    int m_passes = 0;
    // A GIF whose loop count has run out stays on its last frame.
    bool m_playedOut = false;
};
