#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

class QBuffer;
class QMovie;

// A picture box for one sprite: plays a GIF (or shows a JPEG or BMP) fitted
// whole into the box, aspect ratio kept, letting the window colour show
// through transparent pixels. It reports plain mouse movement with the
// modifier state and left button presses; what they do is the game's business.
class SpriteBox : public QWidget
{
    Q_OBJECT

public:
    explicit SpriteBox(QWidget *parent = nullptr);

    // Bytes of a picture file. Anything that is no image, or no bytes at all,
    // leaves the box empty. Returns whether the bytes hold an image.
    bool setPicture(const QByteArray &bytes);
    bool hasImage() const { return m_hasImage; }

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
    void play();

    QBuffer *m_bytes;
    QMovie *m_movie;
    QPixmap m_frame;
    bool m_hasImage = false;
    // A GIF whose loop count has run out stays on its last frame.
    bool m_playedOut = false;
};
