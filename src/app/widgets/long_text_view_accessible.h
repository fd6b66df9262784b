#pragma once

namespace vextrel {

// Lets assistive technology read a LongTextView as a read-only multi-line text: its length,
// any range of it, the selection and the place of each character on screen. Installed once per
// process by the first view.
void installLongTextViewAccessibility();

} // namespace vextrel
