#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// What a picture would cost to show, read from its header before anything is
// decoded. The toolkit decodes most formats at full size, frame after frame,
// whatever size the box shows them at, so a small file can still ask for
// hundreds of MiB and seconds of work; such a picture is not shown at all.
namespace picturecost {

struct Measure
{
    QByteArray format;      // as the toolkit names it: "gif", "jpeg", "bmp", …
    QSize canvas;           // what one frame decodes to at full size
    int frames = 0;         // 0: the format does not say
    bool fullSize = true;   // false where the decoder itself scales down (baseline JPEG)
    bool animated() const { return frames != 1; }
};

// Pixels of a still picture decoded once at full size: 64 MiB at 32 bits,
// e.g. 4096 x 4096 or a 4000 x 3000 BMP.
inline constexpr qint64 MaxCanvas = qint64(1) << 24;
// Pixels of a GIF's canvas, and of any animation's frames: the GIF decoder
// keeps its canvas beside each frame it hands out, and every frame is decoded
// at full size. 2048 x 2048 costs 32 MiB and a fraction of a second a frame.
inline constexpr qint64 MaxLayeredCanvas = qint64(1) << 22;
// Pixels of a picture that is decoded scaled down (baseline JPEG, 1/8 per side).
inline constexpr qint64 MaxScaledSource = qint64(1) << 26;
// Full-size pixels of one pass through an animation; it is decoded once.
inline constexpr qint64 MaxAnimationPixels = qint64(1) << 28;
// Bytes of the frames kept at the size the box shows them.
inline constexpr qint64 MaxKeptBytes = qint64(32) << 20;

// The measure of bytes the toolkit can read as an image and whose size it can
// tell; nothing otherwise.
std::optional<Measure> measure(const QByteArray &bytes);

// The most frames of this picture kept at `shown` device pixels a frame.
int maxFrames(const Measure &picture, QSize shown);

// Whether showing the picture at `shown` device pixels stays within the
// bounds above.
bool affordable(const Measure &picture, QSize shown);

// "5800 x 5700 pixels, 1 frame", for a line on standard error.
QString describe(const Measure &picture);

} // namespace picturecost
