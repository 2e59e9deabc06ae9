#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <optional>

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
    // leaves the box empty.
    void setPicture(const QByteArray &bytes);
    // Whether the bytes hold an image; found out when first needed, so a
    // picture is not decoded before its box shows.
    bool hasImage() const;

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
    mutable std::optional<bool> m_hasImage;
    // A GIF whose loop count has run out stays on its last frame.
    bool m_playedOut = false;
};
