#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

// What a picture would cost to show, read from its headers before anything is
// decoded. The GIF and BMP decoders work at full size, frame after frame,
// whatever size the box shows them at; a JPEG that is not decoded in one pass
// keeps every coefficient, and passes over the whole picture once per scan.
// So a small file can still ask for hundreds of MiB or many seconds of work;
// such a picture is not shown at all.
namespace picturecost {

struct Measure
{
    QByteArray format;       // "gif", "jpeg", "png" or "bmp"
    QSize canvas;            // what one frame is at full size
    int frames = 0;          // 0: the format does not say
    qint64 decodedBytes = 0; // what the decoder holds at once, besides the frame it hands out
    int scans = 1;           // passes of a JPEG's decoder over the whole picture
    bool animated() const { return frames != 1; }
};

enum class Verdict { Affordable, TooLarge, TooCostly };

// Bytes a BMP may take decoded at full size: with the frame kept, it stays
// within 64 MiB. 4096 x 3072 at 32 bits, 4096 x 4096 in 8 bits a pixel.
inline constexpr qint64 MaxDecodedBytes = qint64(48) << 20;
// Pixels of a GIF's canvas, and of any animation's frames: the GIF decoder
// keeps its canvas beside each frame it hands out, and every frame is decoded
// at full size. 2048 x 2048 costs 32 MiB and a fraction of a second a frame.
inline constexpr qint64 MaxLayeredCanvas = qint64(1) << 22;
// Pixels of a JPEG or PNG, which are shrunk row by row as they decode:
// 67 megapixels, more than phones and cameras make.
inline constexpr qint64 MaxShrunkSource = qint64(1) << 26;
// What libjpeg keeps of a JPEG it cannot decode in one pass (progressive, or
// its colours in separate scans): every coefficient of the picture. A
// 50-megapixel photo without chroma subsampling takes 288 MiB.
inline constexpr qint64 MaxCoefficientBytes = qint64(300) << 20;
// Full-size pixels of one pass through an animation; it is decoded once.
inline constexpr qint64 MaxAnimationPixels = qint64(1) << 28;
// Bytes of the frames kept at the size the box shows them.
inline constexpr qint64 MaxKeptBytes = qint64(32) << 20;
// Pixels times scans of a JPEG: about a second of a core. A photo saved
// progressive has ten scans or so; only a made-up file comes near this.
inline constexpr qint64 MaxScanPixels = qint64(1) << 32;

// Pixels of a BMP decoded at full size, whatever its bits a pixel: 4096 x 4096.
inline constexpr qint64 MaxDecodedPixels = qint64(1) << 24;

// The toolkit decoders' own limit (GIF, BMP), in MiB. The toolkit counts 4
// bytes a pixel whatever the format, so it is what the largest full-size
// frame within the bounds above would take at 32 bits.
inline constexpr int DecoderLimitMiB = int(MaxDecodedPixels * 4 >> 20) + 1;

// The measure of a GIF, JPEG, PNG or BMP, recognised by its first bytes, read
// from the device's start; nothing for anything else. A picture whose header
// tells no size has an empty canvas. The device is left anywhere.
std::optional<Measure> measure(QIODevice &device);

// The most frames of this picture kept at `shown` device pixels a frame.
int maxFrames(const Measure &picture, QSize shown);

// Whether showing the picture at `shown` device pixels stays within the
// bounds above.
Verdict verdict(const Measure &picture, QSize shown);

// "5800 x 5700 pixels, 1 frame", or with its scans for a JPEG of more than
// one, for a line on standard error.
QString describe(const Measure &picture);

} // namespace picturecost
