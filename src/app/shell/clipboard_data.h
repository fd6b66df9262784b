#pragma once

#include <QString>

class QMimeData;

namespace vextrel {

// What "Copy" puts on the clipboard: the text as plain text and, for a decrypted plain text
// (`sensitive`), the marks that ask clipboard managers and the system's clipboard history to
// keep it out of their records:
// - "x-kde-passwordManagerHint" = "secret", read by KDE Klipper and other managers on Linux;
// - on Windows, "ExcludeClipboardContentFromMonitorProcessing" (present: cloud clipboard and
//   monitors skip it) and "CanIncludeInClipboardHistory" = 0 (a DWORD: kept out of Win+V
//   history), registered clipboard formats that Qt's Windows platform writes from MIME types
//   of the form application/x-qt-windows-mime;value="NAME".
// A ciphertext is safe to keep and carries no marks. The caller owns the result.
QMimeData* makeClipboardData(const QString& text, bool sensitive);

} // namespace vextrel
