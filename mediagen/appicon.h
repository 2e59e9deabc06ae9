#pragma once

#include <QByteArray>
#include <QImage>

// The window and program icon: a red field with a laughing face in black.
namespace appicon {

// 16 x 16 pixels, 4 bits per pixel from the 16-colour Windows palette.
QImage picture();
// One-image ICO: 16-colour palette and an all-clear AND mask.
QByteArray ico();
// The same pixels as PNG, for the desktop's icon theme.
QByteArray png();

// The same face drawn afresh at a launcher's size (32 to 256 pixels), smooth
// rather than blown up from the 16 pixels, as PNG.
QImage drawn(int size);
QByteArray drawnPng(int size);
// The face as SVG, for any size.
QByteArray svg();

} // namespace appicon
