#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace vextrel {

// The files screen's drawings, painted at whatever size and pixel density they are shown.

// An open box with an arrow going into it: where dropped files go.
void drawBoxIcon(QPainter& painter, const QRectF& box, const QColor& colour);

// A sheet with a folded corner and a few lines of text: one file.
void drawDocumentIcon(QPainter& painter, const QRectF& box, const QColor& colour);

// A small cross: the card can be removed.
void drawRemoveMark(QPainter& painter, const QRectF& box, const QColor& colour);

} // namespace vextrel
