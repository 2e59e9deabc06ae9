/*
 * Draws a five-frame waving panda with QPainter and encodes it as a looping GIF at any integer
 * scale. Each frame is painted in 160×180 units onto a transparent premultiplied canvas. The
 * painting goes back to front, so later shapes cover earlier ones, and the result is mapped to a
 * fixed sixteen-colour palette. A Pose carries what changes between frames: the waving arm's
 * angle, the paw's tilt and the face. panda checks that the last frame's opaque pixels lie within
 * the first frame's before handing full-screen frames to GifWriter.
 */
#include "mediagen/sprites.h"

#include "mediagen/gifwriter.h"
#include "mediagen/indexed.h"
#include "mediagen/parts.h"

#include <QPainter>
#include <QPainterPath>

namespace sprites {

namespace {

// Logical size in drawing units; drawPanda multiplies it by scale to get the pixel canvas.
constexpr int width = 160;
constexpr int height = 180;
// Index 15 is the transparent entry. map never gives it to an opaque pixel, even though index 5
// holds the same colour.
constexpr int transparent = 15;

// Black and white fur in four greys, pink cheeks and pads, green bamboo and
// a red scarf with a gold knot.
const QList<QRgb> palette = {
    qRgb(0x14, 0x14, 0x18), qRgb(0x3c, 0x3c, 0x42), qRgb(0x72, 0x72, 0x78), qRgb(0xaa, 0xaa, 0xb0),
    qRgb(0xdc, 0xdc, 0xe0), qRgb(0xff, 0xff, 0xff), qRgb(0xf6, 0xa9, 0xb8), qRgb(0xcf, 0x4a, 0x62),
    qRgb(0x2e, 0x6e, 0x2c), qRgb(0x5c, 0xb0, 0x48), qRgb(0xb4, 0xdc, 0x7a), qRgb(0xd2, 0x2a, 0x2a),
    qRgb(0x86, 0x16, 0x1c), qRgb(0xff, 0xcc, 0x3a), qRgb(0x6a, 0x4a, 0x2c), qRgb(0xff, 0xff, 0xff),
};

// Painting colours. map snaps each drawn pixel to the nearest palette entry, so these need not
// match entries exactly.
const QColor black(0x14, 0x14, 0x18);
const QColor fur(0xf8, 0xf8, 0xfa);
const QColor shade(0xd8, 0xd8, 0xde);

enum class Face { Smile, Cheer, Happy, Blink };

// Holds only what differs between frames; everything else is drawn the same each time.
struct Pose
{
    double arm = 0;   // the waving arm, degrees up from hanging down
    double paw = 0;   // the paw's own tilt at the top of the wave
    Face face = Face::Smile;
};

void drawBamboo(QPainter &p)
{
    p.setPen(QPen(QColor(0x2e, 0x6e, 0x2c), 1.5));
    // A horizontal gradient across the 12-unit stalk, light in the middle, edges darker.
    QLinearGradient stalk(16, 0, 28, 0);
    stalk.setColorAt(0, QColor(0x5c, 0xb0, 0x48));
    stalk.setColorAt(0.5, QColor(0xb4, 0xdc, 0x7a));
    stalk.setColorAt(1, QColor(0x5c, 0xb0, 0x48));
    p.setBrush(stalk);
    p.drawRoundedRect(QRectF(16, 58, 12, 120), 5, 5);
    p.setPen(QPen(QColor(0x2e, 0x6e, 0x2c), 2));
    // Node rings across the stalk at fixed heights.
    for (int y : {84, 112, 140, 166})
        p.drawLine(QPointF(17, y), QPointF(27, y));
    p.setPen(QPen(QColor(0x2e, 0x6e, 0x2c), 1.2));
    p.setBrush(QColor(0x5c, 0xb0, 0x48));
    // Three leaves fan out from (22, 62) near the stalk's top; each is a lens made of two
    // quadratic curves along its length.
    for (const auto &[angle, length] : {std::pair(-35.0, 22.0), std::pair(20.0, 18.0), std::pair(-70.0, 16.0)}) {
        p.save();
        p.translate(22, 62);
        // The -90 turns a leaf drawn along +x to point up. Qt rotates clockwise on screen, so
        // negative angles lean a leaf left and positive ones lean it right.
        p.rotate(angle - 90);
        QPainterPath leaf(QPointF(0, 0));
        leaf.quadTo(QPointF(length * 0.5, -5), QPointF(length, 0));
        leaf.quadTo(QPointF(length * 0.5, 5), QPointF(0, 0));
        p.drawPath(leaf);
        // restore undoes each leaf's translate and rotate, so they do not pile up from leaf to
        // leaf.
        p.restore();
    }
}

void drawBody(QPainter &p)
{
    p.setPen(QPen(black, 2));
    // Legs sit in front of the body, soles showing.
    QRadialGradient belly(QPointF(74, 122), 60);
    belly.setColorAt(0, fur);
    belly.setColorAt(1, shade);
    p.setBrush(belly);
    p.drawEllipse(QRectF(26, 94, 108, 82));
    p.setBrush(black);
    // The soles are drawn after the belly, so they sit over its lower edge.
    p.drawEllipse(QRectF(24, 146, 44, 32));
    p.drawEllipse(QRectF(92, 146, 44, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xa9, 0xb8));
    // One large pad and three toe pads per sole. The outer toes (t = ±1) sit 2 units lower: for
    // the left sole, at x 38 and 54, y 154.
    for (double x : {46.0, 114.0}) {
        p.drawEllipse(QPointF(x, 163), 9, 8);
        for (int t = -1; t <= 1; ++t)
            p.drawEllipse(QPointF(x + t * 8, 152 + std::abs(t) * 2), 3.2, 3);
    }
}

void drawHoldingArm(QPainter &p)
{
    // The arm that holds the bamboo, paw wrapped round the stalk.
    p.setPen(QPen(black, 2));
    p.setBrush(black);
    p.save();
    // Rotates about the shoulder at (40, 112) so the arm's top stays put. The paw at (24, 128) is
    // drawn after restore, in unrotated units.
    p.translate(40, 112);
    p.rotate(28);
    p.drawRoundedRect(QRectF(-12, -6, 24, 44), 12, 12);
    p.restore();
    p.drawEllipse(QPointF(24, 128), 10, 9);
}

void drawWavingArm(QPainter &p, const Pose &pose)
{
    p.save();
    p.translate(112, 110);
    // The arm is drawn hanging down along +y. Rotating by -pose.arm swings it up and out to the
    // right, so 90 points it sideways and 140 lifts it well above.
    p.rotate(-pose.arm);
    p.setPen(QPen(black, 2));
    p.setBrush(black);
    p.drawRoundedRect(QRectF(-12, -6, 24, 44), 12, 12);
    // Moves to the arm's end, 40 units along the rotated arm, so the paw follows the arm and then
    // tilts on its own by pose.paw.
    p.translate(0, 40);
    p.rotate(pose.paw);
    p.drawEllipse(QPointF(0, 0), 12, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xa9, 0xb8));
    p.drawEllipse(QPointF(0, 2), 5, 4.5);
    p.restore();
}

void drawScarf(QPainter &p)
{
    p.setPen(QPen(QColor(0x86, 0x16, 0x1c), 1.5));
    QLinearGradient red(0, 100, 0, 116);
    red.setColorAt(0, QColor(0xe8, 0x3a, 0x36));
    red.setColorAt(1, QColor(0xb0, 0x20, 0x24));
    p.setBrush(red);
    // The scarf comes after the body and holding arm but before the waving arm and head, which
    // both cover it.
    p.drawRoundedRect(QRectF(42, 100, 76, 14), 7, 7);
    QPainterPath tail(QPointF(96, 110));
    tail.lineTo(112, 138);
    tail.lineTo(100, 136);
    tail.lineTo(90, 112);
    p.drawPath(tail);
    p.setBrush(QColor(0xff, 0xcc, 0x3a));
    p.setPen(QPen(QColor(0x6a, 0x4a, 0x2c), 1));
    p.drawEllipse(QPointF(94, 108), 5.5, 5.5);
}

void drawHead(QPainter &p, Face face)
{
    p.setPen(QPen(black, 2));
    p.setBrush(black);
    // The ears come before the head, so the head covers their inner halves.
    p.drawEllipse(QPointF(40, 24), 17, 16); // ears
    p.drawEllipse(QPointF(120, 24), 17, 16);
    QRadialGradient head(QPointF(70, 48), 62);
    head.setColorAt(0, fur);
    head.setColorAt(0.8, fur);
    head.setColorAt(1, shade);
    p.setBrush(head);
    p.drawEllipse(QRectF(28, 16, 104, 92));

    // Eye patches lean in towards the nose.
    p.setPen(Qt::NoPen);
    p.setBrush(black);
    for (int side : {-1, 1}) {
        p.save();
        // Patches are centred at x 59 and 101 and turned by side·-28°, so the pair mirror each
        // other about the nose at x 80.
        p.translate(80 + side * 21, 60);
        p.rotate(side * -28);
        p.drawEllipse(QPointF(0, 0), 12, 16);
        p.restore();
    }
    for (int side : {-1, 1}) {
        const QPointF eye(80 + side * 20, 58);
        // Open eyes for Smile and Cheer. The pupil shifts 0.8 towards the nose and down, and the
        // highlight sits up and to the left on both eyes.
        if (face == Face::Smile || face == Face::Cheer) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(eye, 6, 6.5);
            p.setBrush(black);
            p.drawEllipse(eye + QPointF(side * -0.8, 0.8), 3.8, 4.2);
            p.setBrush(Qt::white);
            p.drawEllipse(eye + QPointF(-1.6, -1.8), 1.6, 1.6);
        } else {
            // Closed: smiling arcs for joy, a soft line for a blink.
            QPainterPath lid(eye + QPointF(-6, 1));
            // A single control point shapes the lid: -7 for Happy bows it up into an arc, and 4
            // for Blink dips it down.
            lid.quadTo(eye + QPointF(0, face == Face::Happy ? -7 : 4), eye + QPointF(6, 1));
            // The stroke is white because the eye sits on a black patch.
            p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(lid);
        }
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xa9, 0xb8));
    p.drawEllipse(QPointF(52, 84), 8, 5);
    p.drawEllipse(QPointF(108, 84), 8, 5);

    p.setBrush(black);
    QPainterPath nose(QPointF(73, 74));
    nose.quadTo(QPointF(80, 71), QPointF(87, 74));
    nose.quadTo(QPointF(86, 80), QPointF(80, 81));
    nose.quadTo(QPointF(74, 80), QPointF(73, 74));
    p.drawPath(nose);

    p.setPen(QPen(black, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Smile and Blink get a small w-shaped closed mouth; Cheer and Happy get an open mouth filled
    // with the dark pink.
    if (face == Face::Smile || face == Face::Blink) {
        QPainterPath mouth(QPointF(70, 84));
        mouth.quadTo(QPointF(75, 90), QPointF(80, 84));
        mouth.quadTo(QPointF(85, 90), QPointF(90, 84));
        p.drawPath(mouth);
    } else {
        QPainterPath mouth(QPointF(70, 85));
        mouth.lineTo(90, 85);
        mouth.quadTo(QPointF(89, 97), QPointF(80, 97));
        mouth.quadTo(QPointF(71, 97), QPointF(70, 85));
        p.setBrush(QColor(0xcf, 0x4a, 0x62));
        p.drawPath(mouth);
    }
}

QImage drawPanda(const Pose &pose, int scale)
{
    QImage canvas(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    // Anything left unpainted stays at alpha 0, which map turns into the transparent index.
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter keeps every drawing routine in 160×180 units; scale 2 gives a 320×360
    // canvas.
    p.scale(scale, scale);
    drawBamboo(p);
    drawBody(p);
    drawHoldingArm(p);
    drawScarf(p);
    drawWavingArm(p, pose);
    drawHead(p, pose.face);
    return canvas;
}

} // namespace

// Paw at its side, up, a wave this way and that, and down again with a
// contented blink; the first and last frames share their outline.
QByteArray panda(int scale)
{
    // Arm angle, paw tilt and face for each frame. The first and last frames share arm 8 and paw 0
    // and differ only in the face.
    const QList<Pose> poses = {
        {8, 0, Face::Smile},
        {60, -10, Face::Cheer},
        {126, -30, Face::Happy},
        {140, 25, Face::Happy},
        {8, 0, Face::Blink},
    };
    const QSize screen = QSize(width, height) * scale;
    GifWriter gif(screen, palette, transparent);
    QList<QImage> frames;
    for (const Pose &pose : poses)
        frames.append(indexed::map(drawPanda(pose, scale), palette, transparent));
    // The last frame is left in place when the loop restarts, so it would show wherever the first
    // frame is transparent. This check requires the first frame to cover every such pixel.
    parts::expect(indexed::coveredBy(frames.last(), frames.first(), transparent),
                  "the panda's first frame covers its last");
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const bool last = i == frames.size() - 1;
        // Every frame covers the whole screen from its origin, with a delay of 50 hundredths, half
        // a second.
        gif.addFrame({frames.at(i), QRect(QPoint(), screen), 50,
                      last ? GifWriter::Disposal::LeaveInPlace : GifWriter::Disposal::RestoreBackground});
    }
    // 0 makes the animation loop for ever.
    gif.setLoopCount(0);
    return gif.encode();
}

} // namespace sprites
