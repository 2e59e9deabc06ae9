#pragma once

#include <QByteArray>
#include <QImage>
#include <QPromise>
#include <QString>

#include <variant>

// Where a sprite's picture comes from: bytes built into the program, or the
// name of a file the player picked.
using PictureSource = std::variant<QByteArray, QString>;

// One frame of a picture as the box shows it, or the fault that ends its job.
struct PictureFrame
{
    QImage image;      // at the size shown; null: `fault` says why there is no picture
    int delayMs = 0;   // how long it stays
    int loopCount = 0; // as the toolkit tells it: -1 forever, 0 one pass, n passes after the first
    QString fault;
};

// Loading a sprite's picture on a worker: one job from opening the file to
// the last frame, each frame reported as it is made.
namespace picturejob {

// What a job may cost its thread in processor time.
inline constexpr qint64 BudgetNs = 2'000'000'000;

// Opens, measures and prices the picture, then decodes its frames fitted into
// `box` device pixels. A fault ends the job as a last result with no image:
// "cannot be read: …", "is not a picture the program shows …", "is too large
// to show (…)", "is too costly to decode (…)", "is cut short …", "is damaged
// (…)". No bytes at all give no result. Once cancelled the job stops within
// a row or a read, and reports nothing more.
void run(QPromise<PictureFrame> &promise, const PictureSource &source, QSize box);

} // namespace picturejob
