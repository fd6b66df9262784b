#pragma once

#include <QSize>

class QWidget;

namespace vextrel {

inline constexpr QSize kWindowSize{600, 600};
inline constexpr QSize kWindowMinimumSize{600, 600};
inline constexpr const char* kWindowCaption = "Vextrel Encryption App ZKL";

// The window's size and minimum size where `room` (logical pixels) is what its screen leaves
// free for it: 600 by 600 wherever that fits, otherwise as much as there is, so that a small
// screen at high scaling (1280 by 1024 at 200 %, 1366 by 768 at 150 %) still shows all of it.
QSize fittedWindowSize(const QSize& room);

// The minimum size in force for the window on its present screen, its frame allowed for.
QSize windowMinimumSize(const QWidget& window);

// Brings the window to its first state before it is shown: out of full-screen, maximised or
// minimised, 600 by 600 (or what fits), centred in its screen's free area, at least that size,
// with its caption.
void applyWindowOptions(QWidget& window);

// Once the window manager has framed the window: shrinks it where frame and window together
// do not fit the screen's free area, and moves it so that the frame, title bar included, lies
// wholly on the screen. Returns whether the frame was known.
bool keepFrameOnScreen(QWidget& window);

} // namespace vextrel
