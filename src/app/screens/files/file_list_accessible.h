#pragma once

namespace vextrel {

// Lets assistive technology read the files screen's selection as a list (FileList) of list
// items (FileCard) that can be pressed. Installed once per process by the first list.
void installFileListAccessibility();

} // namespace vextrel
