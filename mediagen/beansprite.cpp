/*
 * Renders the bean's giggle as an animated GIF. drawBean() draws each Pose from giggle()
 * antialiased on a transparent ARGB canvas. Only after every frame is drawn is one palette of 63
 * colours cut from all of them; it is padded to 64 so that index 63 stays free for transparency,
 * and each frame is mapped onto it. frameRect() then crops each mapped frame to at least 66 pixels
 * around its opaque part before GifWriter gets it. The writer is built with the finished palette,
 * so the palette must be complete before it is created.
 */
#include "mediagen/sprites.h"

#include "mediagen/gifwriter.h"
#include "mediagen/indexed.h"
#include "mediagen/parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace sprites {

namespace {

// Canvas edge in unscaled pixels; every drawing coordinate below assumes 72.
constexpr int side = 72;
constexpr int colours = 64;
// The last of the 64 palette slots, kept out of the median cut so no drawn colour lands on it.
constexpr int transparent = 63;

enum class Eyes { Open, LookAside, Blink, Giggle };
enum class Mouth { Smile, Grin, Laugh, Guffaw };

// One frame's pose; giggle() fills it positionally in field order, so reordering the fields
// changes every frame.
struct Pose
{
    double tilt = 0;     // degrees, about the bottom of the bean
    double width = 1;    // squash and stretch
    double height = 1;
    double lift = 0;     // pixels off the ground
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    bool tears = false;
    int shakes = 0;      // giggle lines beside the head
    double leaf = 0;     // the sprout's sway, degrees
};

const QColor outline(0x4a, 0x25, 0x0e);

// The origin is the bean's bottom centre, with the top at y -54 and the sides near x -23 and 24,
// so drawBean() can tilt and squash it about its base.
QPainterPath beanShape()
{
    // Upright, with the kidney dent on its left side.
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(15, 0, 24, -11, 24, -27);
    path.cubicTo(24, -44, 14, -54, 0, -54);
    path.cubicTo(-13, -54, -23, -45, -22, -35);
    path.cubicTo(-21, -29, -17, -27, -17, -21);
    path.cubicTo(-17, -15, -23, -12, -22, -7);
    path.cubicTo(-21, -2, -12, 0, 0, 0);
    path.closeSubpath();
    return path;
}

// The stem rises 10 units from (1, -53) at the bean's top, and drawBean() draws it before the body
// so the body hides its base. Each leaf opens 35 degrees plus 0.6 of the sway, mirrored per side:
// a sway of 12 opens them 42.2 degrees each way, on top of the whole sprout turning by 12.
void drawSprout(QPainter &p, double sway)
{
    p.save();
    p.translate(1, -53);
    p.rotate(sway);
    QPainterPath stem(QPointF(0, 0));
    stem.cubicTo(0, -4, 2, -7, 1, -10);
    p.setPen(QPen(QColor(0x3c, 0x7a, 0x22), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);
    p.setPen(QPen(QColor(0x2b, 0x5e, 0x17), 1.2));
    for (int side : {-1, 1}) {
        p.save();
        p.translate(1, -10);
        p.rotate(side * (35 + sway * 0.6));
        QLinearGradient leafFill(0, 0, side * 10, -6);
        leafFill.setColorAt(0, QColor(0x5c, 0xb8, 0x3a));
        leafFill.setColorAt(1, QColor(0xa8, 0xe0, 0x6a));
        p.setBrush(leafFill);
        p.drawEllipse(QRectF(side > 0 ? 0 : -11, -3.5, 11, 7));
        p.restore();
    }
    p.restore();
}

void drawEyes(QPainter &p, Eyes eyes)
{
    const QPointF centres[] = {{-7, -31}, {10, -31}};
    p.setPen(QPen(QColor(0x1c, 0x10, 0x0a), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPointF &c : centres) {
        switch (eyes) {
        case Eyes::Open:
        case Eyes::LookAside: {
            p.setBrush(QColor(0x1c, 0x10, 0x0a));
            p.setPen(Qt::NoPen);
            p.drawEllipse(c, 3.2, 4.4);
            p.setBrush(Qt::white);
            // LookAside moves only the highlight, 1.2 units to the right; the pupils stay put.
            const double look = eyes == Eyes::LookAside ? 1.2 : 0;
            p.drawEllipse(c + QPointF(-1.1 + look, -1.6), 1.2, 1.3);
            p.setPen(QPen(QColor(0x1c, 0x10, 0x0a), 2.2, Qt::SolidLine, Qt::RoundCap));
            break;
        }
        case Eyes::Blink: {
            // The lid's control point lies below the eye, so the line sags like a closed lid;
            // Giggle's control point lies above it and makes an upward arch.
            QPainterPath lid(c + QPointF(-4, -1));
            lid.quadTo(c + QPointF(0, 2.5), c + QPointF(4, -1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(lid);
            break;
        }
        case Eyes::Giggle: {
            // Squeezed shut with laughing: ^ ^
            QPainterPath arc(c + QPointF(-4.2, 1.5));
            arc.quadTo(c + QPointF(0, -6), c + QPointF(4.2, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(arc);
            break;
        }
        }
    }
}

void drawMouth(QPainter &p, Mouth mouth)
{
    const QColor line(0x3a, 0x14, 0x0c);
    if (mouth == Mouth::Smile) {
        QPainterPath smile(QPointF(-3, -22));
        smile.quadTo(QPointF(2, -17), QPointF(7, -22));
        p.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(smile);
        return;
    }
    // All open mouths have one shape and differ in size: Grin is 5 deep and 11 wide, Laugh 8 and
    // 14, Guffaw 10.5 and 16, each hanging from y -23 around x 1.5.
    const double depth = mouth == Mouth::Grin ? 5 : mouth == Mouth::Laugh ? 8 : 10.5;
    const double half = mouth == Mouth::Grin ? 5.5 : mouth == Mouth::Laugh ? 7 : 8;
    QPainterPath open(QPointF(1.5 - half, -23));
    open.lineTo(1.5 + half, -23);
    open.cubicTo(1.5 + half, -23 + depth * 0.9, 1.5 + half * 0.5, -23 + depth, 1.5, -23 + depth);
    open.cubicTo(1.5 - half * 0.5, -23 + depth, 1.5 - half, -23 + depth * 0.9, 1.5 - half, -23);
    open.closeSubpath();
    p.setPen(QPen(line, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x8e, 0x1a, 0x22));
    p.drawPath(open);
    p.save();
    // The clip keeps the tongue, centred on the mouth's bottom, and the teeth strip inside the
    // lips; for a Laugh the teeth run from x -2.7 to 5.7.
    p.setClipPath(open);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x6e, 0x7a));
    p.drawEllipse(QPointF(1.5, -23 + depth), half * 0.7, depth * 0.45);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5 - half * 0.6, -23, half * 1.2, 1.6)); // teeth
    p.restore();
}

void drawTears(QPainter &p)
{
    p.setPen(QPen(QColor(0x3d, 0x8d, 0xd6), 1));
    p.setBrush(QColor(0xa8, 0xdc, 0xff));
    for (int side : {-1, 1}) {
        // The tips sit outside the eyes, at x -13 and 16 against eye centres -7 and 10; each drop
        // bulges outward and hangs 7 units down.
        const QPointF tip(side < 0 ? -13 : 16, -31);
        QPainterPath drop(tip);
        drop.cubicTo(tip + QPointF(side * 4, 3), tip + QPointF(side * 3, 7), tip + QPointF(0, 7));
        drop.cubicTo(tip + QPointF(-side * 2.5, 7), tip + QPointF(-side * 1.5, 3), tip);
        p.drawPath(drop);
    }
}

void drawShakes(QPainter &p, int count)
{
    p.setPen(QPen(QColor(0xff, 0xa8, 0x1c), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        // Each further pair of lines stands 3.5 units farther out and 1 lower: three of them reach
        // 27, 30.5 and 34.
        const double reach = 27 + 3.5 * i;
        for (int side : {-1, 1}) {
            QPainterPath arc(QPointF(side * reach, -44 + i));
            arc.quadTo(QPointF(side * (reach + 3), -38 + i), QPointF(side * reach, -32 + i));
            p.drawPath(arc);
        }
    }
}

QImage drawBean(const Pose &pose, int scale)
{
    QImage canvas(side * scale, side * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The bean's base sits at x 36, 3 units above the canvas bottom when lift is 0.
    p.translate(36, 69 - pose.lift);
    // The lines come before the rotation and the squash, so they rise with the bean but neither
    // tilt nor stretch with it.
    drawShakes(p, pose.shakes);
    p.rotate(pose.tilt);
    p.scale(pose.width, pose.height);

    // Drawing order is layering: sprout under body, then shine, cheeks, eyes, mouth and tears on
    // top.
    drawSprout(p, pose.leaf);
    const QPainterPath body = beanShape();
    QRadialGradient fill(QPointF(-7, -38), 46, QPointF(-9, -42));
    fill.setColorAt(0, QColor(0xff, 0xd3, 0x8a));
    fill.setColorAt(0.45, QColor(0xf0, 0x9a, 0x3e));
    fill.setColorAt(1, QColor(0xb5, 0x5c, 0x1c));
    p.setPen(QPen(outline, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 235, 200));
    p.drawEllipse(QPointF(-11, -44), 4, 2.4); // shine

    p.setBrush(QColor(0xff, 0x86, 0x8e, 170));
    p.drawEllipse(QPointF(-13.5, -23.5), 4.2, 2.6);
    p.drawEllipse(QPointF(17, -23.5), 4.2, 2.6);
    drawEyes(p, pose.eyes);
    drawMouth(p, pose.mouth);
    if (pose.tears)
        drawTears(p);
    return canvas;
}

// At rest, a blink, then a giggle that grows into a belly laugh with tears
// and settles down again, back to the pose it started from.
QList<Pose> giggle()
{
    // Fields follow Pose order: tilt, width, height, lift, eyes, mouth, tears, shakes, leaf. The
    // tilt swaps sides while width and height trade off, so the bean rocks and squashes from frame
    // to frame.
    return {
        {0, 1, 1, 0, Eyes::Open, Mouth::Smile, false, 0, 0},
        {0, 1, 1, 0, Eyes::Blink, Mouth::Smile, false, 0, 4},
        {0, 1.04, 0.95, 0, Eyes::Giggle, Mouth::Grin, false, 0, -8},
        {-6, 0.99, 1.02, 1, Eyes::Giggle, Mouth::Laugh, false, 1, 12},
        {6, 1.03, 0.97, 0, Eyes::Giggle, Mouth::Laugh, false, 2, -12},
        {-7, 0.97, 1.04, 2, Eyes::Giggle, Mouth::Laugh, false, 1, 14},
        {7, 1.04, 0.96, 0, Eyes::Giggle, Mouth::Guffaw, true, 2, -14},
        {0, 0.95, 1.07, 3, Eyes::Giggle, Mouth::Guffaw, true, 3, 0},
        {0, 1.08, 0.91, 0, Eyes::Giggle, Mouth::Guffaw, true, 3, 10},
        {-5, 0.99, 1.02, 1, Eyes::Giggle, Mouth::Laugh, true, 1, -10},
        {5, 1.02, 0.98, 0, Eyes::Giggle, Mouth::Laugh, false, 2, 9},
        {0, 1.03, 0.97, 0, Eyes::Giggle, Mouth::Grin, false, 0, -5},
        {0, 1, 1, 0, Eyes::Giggle, Mouth::Smile, false, 0, 3},
        {0, 1, 1, 0, Eyes::LookAside, Mouth::Smile, false, 0, 0},
    };
}

// The frame's rectangle: the drawing's bounds grown to at least 66 pixels
// each way (at scale 1), kept on the screen.
QRect frameRect(const QImage &picture, int scale)
{
    // Bounds come from the mapped frame, so only pixels that did not map to the transparent index
    // count.
    QRect r = indexed::opaqueBounds(picture, transparent);
    // Centres the wanted length on the drawing and keeps it on the canvas. At scale 1, x 10 and
    // width 50 give 66 starting at 2; x 0 would start at -8 and is clamped to 0; width 70 at x 1
    // stays 70 and starts at 1.
    const auto grow = [scale](int start, int length) {
        const int wanted = std::max(length, 66 * scale);
        int begin = start - (wanted - length) / 2;
        begin = std::clamp(begin, 0, side * scale - wanted);
        return std::pair(begin, wanted);
    };
    const auto [x, w] = grow(r.x(), r.width());
    const auto [y, h] = grow(r.y(), r.height());
    return {x, y, w, h};
}

} // namespace

QByteArray bean(int scale)
{
    QList<QImage> drawn;
    for (const Pose &pose : giggle())
        drawn.append(drawBean(pose, scale));
    QList<QRgb> palette = indexed::medianCut(drawn, colours - 1);
    // If the cut returns fewer than 63 colours, the extra white entries fill the gap, so the
    // transparent slot is still index 63.
    while (palette.size() < colours)
        palette.append(qRgb(255, 255, 255)); // the last one is the transparent index
    parts::expect(palette.size() == colours, "the bean has 64 colours");

    GifWriter gif(QSize(side, side) * scale, palette, transparent);
    QList<QImage> frames;
    for (const QImage &picture : drawn)
        frames.append(indexed::map(picture, palette, transparent));
    // The last frame stays when the loop starts over, so the first must hide it.
    parts::expect(indexed::coveredBy(frames.last(), frames.first(), transparent),
                  "the bean's first frame covers its last");
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRect rect = frameRect(frames.at(i), scale);
        parts::expect(rect.width() >= 66 * scale && rect.height() >= 66 * scale && rect.width() <= side * scale
                          && rect.height() <= side * scale,
                      "the bean's frames are 66 to 72 pixels");
        // Only the last frame is left in place; every other frame is cleared to the background, so
        // an earlier crop cannot show around a later, smaller one.
        const bool last = i == frames.size() - 1;
        gif.addFrame({frames.at(i).copy(rect), rect, 40,
                      last ? GifWriter::Disposal::LeaveInPlace : GifWriter::Disposal::RestoreBackground});
    }
    gif.setLoopCount(0);
    return gif.encode();
}

} // namespace sprites
