#pragma once

#include <QByteArray>

// The three sprite pictures, animated GIF89a, each drawn frame by frame with
// QPainter in its own file. Each refuses to come out unless it keeps its
// catalogue measures. `scale` 2 draws the same animation afresh at twice the
// size for screens of device pixel ratio 2: every measure but the size is
// kept, and the size doubles.
namespace sprites {

// 72 x 72, 64 colours, 14 frames of 0.4 s, endless: the giggling bean.
QByteArray bean(int scale = 1);
// 160 x 180, 16 colours, 5 frames of 0.5 s, endless: a panda waving hello.
QByteArray panda(int scale = 1);
// 53 x 59, 8 colours, 12 frames of 0.1 s, 1000 loops: a chick hopping.
QByteArray chick(int scale = 1);

} // namespace sprites
