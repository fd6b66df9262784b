#pragma once

#include "common.h"
#include "platform_seams.h"

#include <QWidget>

namespace vextrel {

// Stands in for the files screen until it exists: a line saying what will come and the "Text"
// button back to a new text screen. Like every work screen it owns its Common and runs the
// launch check.
class FilesPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit FilesPlaceholder(PlatformSeams seams = {}, QWidget* parent = nullptr);

private:
    Common common_;
    PlatformSeams seams_;
};

} // namespace vextrel
