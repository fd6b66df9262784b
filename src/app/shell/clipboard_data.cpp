/*
 * Builds the clipboard's MIME object: ordinary text returns early as text alone, while sensitive
 * text goes on to receive the extra marker formats.
 */
#include "shell/clipboard_data.h"

#include <QMimeData>

#include <cstdint>

namespace vextrel {

QMimeData* makeClipboardData(const QString& text, bool sensitive) {
    auto* data = new QMimeData;
    data->setText(text);
    if (!sensitive) {
        return data;
    }
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
#ifdef Q_OS_WIN
    // Zero has the same bytes in either byte order, so its memory can be copied as it stands into
    // the four-byte value.
    const std::uint32_t no = 0;
    data->setData(QStringLiteral("application/x-qt-windows-mime;value="
                                 "\"ExcludeClipboardContentFromMonitorProcessing\""),
                  QByteArray(4, '\0'));
    data->setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""),
        QByteArray(reinterpret_cast<const char*>(&no), sizeof no));
#endif
    return data;
}

} // namespace vextrel
