#pragma once

#include <QRegion>
#include <QSize>

// A cloud-like outline for a frameless window: a rectangle whose edges are a
// row of equal round scallops, the corner ones rounding the corners. It is a
// pixel region, so it works as a window mask without a compositor.
// Sizes too small for two scallops a side give the plain rectangle.
QRegion cloudOutline(QSize size, int radius);
