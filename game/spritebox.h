#pragma once

#include "game/spriteframe.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class FrameFeed;
class QTimer;

// A picture box for one sprite: plays a GIF (or shows a JPEG or BMP) fitted
// whole into the box, aspect ratio kept, letting the window colour show
// through transparent pixels. It reports plain mouse movement with the
// modifier state and left button presses; what they do is the game's business.
//
// Each frame is decoded once, at the size the box shows it, and kept; after
// the first pass an animation is only drawn. A picture that would cost more
// than the bounds in picturecost.h is not shown at all.
class SpriteBox : public QWidget
{
    Q_OBJECT

public:
    enum class Content { Empty, Image, NoImage, TooLarge };

    explicit SpriteBox(QWidget *parent = nullptr);
    ~SpriteBox() override;

    // Bytes of a picture file. Anything that is no image, or no bytes at all,
    // leaves the box empty.
    void setPicture(const QByteArray &bytes);
    // What the bytes hold; found out when first needed, so a picture is not
    // decoded before its box shows.
    Content content() const;
    bool hasImage() const { return content() == Content::Image; }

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
    QSize shownSize(QSize canvas) const;
    void play();
    void nextFrames();
    void nextFrame();
    void schedule(int delayMs, bool start);
    void stopFeed();

    QByteArray m_bytes;
    QTimer *m_timer;
    mutable std::optional<Content> m_content;
    mutable QSize m_canvas;
    mutable QList<SpriteFrame> m_frames;
    mutable int m_loopCount = 0;
    mutable int m_maxFrames = 1;
    // Whether m_frames holds every frame of a pass.
    mutable bool m_allFrames = true;
    std::shared_ptr<FrameFeed> m_feed;
    qsizetype m_current = 0;
    qint64 m_due = 0; // when the frame shown ends, in ms of the monotonic clock
    int m_passes = 0;
    // A GIF whose loop count has run out stays on its last frame.
    bool m_playedOut = false;
};
