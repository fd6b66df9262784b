#pragma once

#include <functional>

class QWidget;

namespace vextrel {

// Runs `callback` once, right after `widget` has next been drawn, and asks for that drawing.
// Nothing runs if the widget is destroyed first.
void afterNextFrame(QWidget* widget, std::function<void()> callback);

} // namespace vextrel
