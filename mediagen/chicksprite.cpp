/*
 * Draws a hopping chick with QPainter and encodes it as a looping GIF. chick() samples drawChick()
 * at twelve evenly spaced phases of one hop. It maps each frame onto the fixed eight-colour
 * palette, whose index 4 is the transparent slot, and adds it as a full-screen frame that is
 * cleared to the background. Hop, squash, wing beat and beak opening all come from the phase and
 * return to their start at phase 1, so the loop joins without a jump.
 */
#include "mediagen/sprites.h"

#include "mediagen/gifwriter.h"
#include "mediagen/indexed.h"
#include "mediagen/parts.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace sprites {

namespace {

constexpr int width = 53;
constexpr int height = 59;
constexpr int transparent = 4;
constexpr int frameCount = 12;

const QColor outline(0x5a, 0x34, 0x10);
const QColor yellow(0xff, 0xd8, 0x30);
const QColor cream(0xff, 0xf4, 0xb0);
const QColor orange(0xff, 0x92, 0x1e);
const QColor deepYellow(0xe8, 0xa8, 0x00);
const QColor eye(0x18, 0x10, 0x08);
const QColor blush(0xff, 0x8a, 0x9a);

const QList<QRgb> palette = {
    outline.rgb(), yellow.rgb(), cream.rgb(), orange.rgb(),
    qRgb(0xff, 0xff, 0xff), // transparent
    deepYellow.rgb(), eye.rgb(), blush.rgb(),
};

// One hop per cycle and two wing beats; `phase` runs from 0 to 1.
QImage drawChick(double phase, int scale)
{
    const double pi = std::numbers::pi;
    // At phase 0.25, air is about 0.707 and the hop 5.7 pixels; at 0.5 the chick is 8 pixels up.
    const double air = std::abs(std::sin(pi * phase));    // 0 on the ground, 1 at the top
    const double hop = 8 * air;
    // On the ground squash is 0.9; the cube keeps it near 1 for most of the hop, e.g. 0.9875 when
    // air is 0.5.
    const double squash = 1 - 0.1 * std::pow(1 - air, 3); // lands soft, takes off tall
    // Four pi gives two full beats per hop; at phase 1/12 the wings stand about 32.9 degrees out.
    const double wing = 38 * std::sin(4 * pi * phase);

    QImage canvas(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // Feet stay on the ground until the body lifts them.
    p.setPen(QPen(orange.darker(130), 1.2));
    p.setBrush(orange);
    // The feet leave the ground only once the hop passes 3 pixels, and reach y 50 at the top.
    const double footY = 55 - std::max(0.0, hop - 3);
    for (double x : {21.0, 31.0}) {
        QPainterPath foot(QPointF(x - 4, footY + 2));
        foot.lineTo(x, footY - 3);
        foot.lineTo(x + 4, footY + 2);
        foot.closeSubpath();
        p.drawPath(foot);
    }

    p.translate(26.5, 53 - hop);
    // Width grows as height shrinks: on the ground the scales are 0.950 and 0.792, and at the top
    // both are 0.88.
    p.scale(0.88 * (1 + (1 - squash) * 0.8), 0.88 * squash);

    // Tuft of three feathers.
    p.setPen(QPen(outline, 1.2));
    p.setBrush(deepYellow);
    for (int i = -1; i <= 1; ++i) {
        p.save();
        p.translate(0, -38);
        p.rotate(i * 28);
        p.drawEllipse(QPointF(0, -4), 2.2, 4.5);
        p.restore();
    }

    QRadialGradient body(QPointF(-6, -31), 27);
    body.setColorAt(0, cream);
    body.setColorAt(0.22, yellow);
    body.setColorAt(0.8, yellow);
    body.setColorAt(1, deepYellow);
    p.setPen(QPen(outline, 1.6));
    p.setBrush(body);
    p.drawEllipse(QPointF(0, -19), 18, 19.5);

    // Wings at the sides beat up and down from the shoulder.
    p.setBrush(deepYellow);
    for (int side : {-1, 1}) {
        p.save();
        p.translate(side * 15, -20);
        // The angle's sign flips per side, so the wings swing up and down together as mirror
        // images.
        p.rotate(side * -wing);
        QPainterPath w(QPointF(0, 0));
        w.quadTo(QPointF(side * 11, 1), QPointF(side * 9, 9));
        w.quadTo(QPointF(side * 3, 8), QPointF(0, 0));
        p.drawPath(w);
        p.restore();
    }

    p.setPen(Qt::NoPen);
    p.setBrush(eye);
    p.drawEllipse(QPointF(-6.5, -24), 2.3, 2.8);
    p.drawEllipse(QPointF(6.5, -24), 2.3, 2.8);
    p.setBrush(cream);
    p.drawEllipse(QPointF(-7.2, -25), 0.9, 0.9);
    p.drawEllipse(QPointF(5.8, -25), 0.9, 0.9);
    p.setBrush(blush);
    p.drawEllipse(QPointF(-11, -18.5), 2.8, 1.8);
    p.drawEllipse(QPointF(11, -18.5), 2.8, 1.8);

    // The beak opens at the top of the hop: a cheep.
    const double open = 2.5 * air;
    p.setPen(QPen(orange.darker(140), 1));
    p.setBrush(orange);
    QPainterPath upper(QPointF(-4, -20));
    upper.lineTo(4, -20);
    upper.lineTo(0, -15.5 - open * 0.2);
    upper.closeSubpath();
    p.drawPath(upper);
    // The lower beak needs open above 0.6, i.e. air above 0.24; of the twelve frames only frame 0
    // has it closed.
    if (open > 0.6) {
        QPainterPath lower(QPointF(-3, -19 + open));
        lower.lineTo(3, -19 + open);
        lower.lineTo(0, -15 + open);
        lower.closeSubpath();
        p.drawPath(lower);
    }
    return canvas;
}

} // namespace

QByteArray chick(int scale)
{
    const QSize screen = QSize(width, height) * scale;
    GifWriter gif(screen, palette, transparent);
    gif.addLeadingComment("A little chick hops and cheeps, twelve frames a hop.");
    for (int i = 0; i < frameCount; ++i) {
        const QImage frame = indexed::map(drawChick(double(i) / frameCount, scale), palette, transparent);
        gif.addFrame({frame, QRect(QPoint(), screen), 10, GifWriter::Disposal::RestoreBackground});
    }
    gif.addClosingComment("Drawn frame by frame with QPainter by the media generator.");
    gif.setLoopCount(1000);
    return gif.encode();
}

} // namespace sprites
