#pragma once

#include <QByteArray>

// The three sprite pictures, animated GIF89a, each drawn frame by frame with
// QPainter in its own file. Each refuses to come out unless it keeps its
// catalogue measures.
namespace sprites {

// 72 x 72, 64 colours, 14 frames of 0.4 s, endless: the giggling bean.
QByteArray bean();
// 160 x 180, 16 colours, 5 frames of 0.5 s, endless: a panda waving hello.
QByteArray panda();
// 53 x 59, 8 colours, 12 frames of 0.1 s, 1000 loops: a chick hopping.
QByteArray chick();

} // namespace sprites
