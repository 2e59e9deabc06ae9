#pragma once

#include <QImage>

// One frame of a sprite's picture as the box shows it, with how long it stays.
struct SpriteFrame
{
    QImage image;
    int delayMs = 0;
};
