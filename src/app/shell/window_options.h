#pragma once

#include <QSize>

class QWidget;

namespace vextrel {

inline constexpr QSize kWindowSize{600, 600};
inline constexpr QSize kWindowMinimumSize{600, 600};
inline constexpr const char* kWindowCaption = "Vextrel Encryption App ZKL";

// Brings the window to its first state before it is shown: out of full-screen, maximised or
// minimised, 600 by 600, centred on its screen, at least 600 by 600, with its caption.
void applyWindowOptions(QWidget& window);

} // namespace vextrel
