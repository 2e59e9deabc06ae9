#pragma once

#include "game/spriteframe.h"

#include <QByteArray>
#include <QList>
#include <QPromise>
#include <QString>

#include <memory>
#include <variant>

class SpriteDecoder;

// Where a sprite's picture comes from: bytes built into the program, or the
// name of a file the player picked.
using PictureSource = std::variant<QByteArray, QString>;

// A picture's first frame at the size shown, or why there is none.
struct LoadedPicture
{
    QString fault;       // empty: loaded, or nothing to load
    bool empty = false;  // no bytes at all: the box shows nothing and says nothing
    QSize canvas;
    SpriteFrame first;
    int loopCount = 0;
    int maxFrames = 1;
    // An animation's decoder, past its first frame, and the work it may still do.
    std::shared_ptr<SpriteDecoder> rest;
    qint64 budgetLeftNs = 0;
};

// The frames of an animation after the first, or why there are none.
struct LoadedFrames
{
    QString fault;
    QList<SpriteFrame> frames;
};

// Loading a sprite's picture on a worker, in two steps, so that the first
// frame shows while an animation's others decode. Either step stops soon
// after its future is cancelled, within a read of the file.
namespace spriteload {

// What a picture may cost a worker, from opening the file to the last frame.
inline constexpr qint64 BudgetNs = 2'000'000'000;

// Opens, measures and prices the picture, then decodes its first frame fitted
// into `box` device pixels. Faults read "cannot be read: …", "is not a
// picture …", "is too large to show (…)", "is too costly to decode (…)", …
void first(QPromise<LoadedPicture> &promise, const PictureSource &source, QSize box);

// Decodes frames 2 to `frames` of an animation whose first frame `first()`
// gave; a picture that runs out of its budget here gives no frames at all.
void rest(QPromise<LoadedFrames> &promise, const std::shared_ptr<SpriteDecoder> &decoder, int frames,
          qint64 budgetNs);

} // namespace spriteload
