#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>

// Encodes an animated GIF89a with giflib: one global colour table, a
// transparent index, a graphic control block on every frame, no interlace.
class GifWriter
{
public:
    enum class Disposal { LeaveInPlace = 1, RestoreBackground = 2 };

    struct Frame
    {
        QImage pixels;     // Format_Indexed8, the size of `rect`
        QRect rect;        // where it lies on the logical screen
        int delay = 10;    // hundredths of a second
        Disposal disposal = Disposal::RestoreBackground;
    };

    GifWriter(QSize screen, const QList<QRgb> &palette, int transparentIndex);

    // 0 loops for ever.
    void setLoopCount(int count) { m_loopCount = count; }
    void addLeadingComment(const QByteArray &text) { m_leadingComments.append(text); }
    void addClosingComment(const QByteArray &text) { m_closingComments.append(text); }
    void addFrame(const Frame &frame);

    QByteArray encode() const;

private:
    QSize m_screen;
    QList<QRgb> m_palette;
    int m_transparentIndex = 0;
    int m_loopCount = 0;
    QList<QByteArray> m_leadingComments;
    QList<QByteArray> m_closingComments;
    QList<Frame> m_frames;
};
