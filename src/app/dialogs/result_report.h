#pragma once

#include <QStringList>

namespace vextrel {

// A batch's result lines sorted for the report: failure lines (those that begin with "*")
// without their "*", then success lines, each group in list order. Lines shorter than two
// characters carry nothing to report and are skipped.
struct ResultRows {
    QStringList failures;
    QStringList successes;
};

ResultRows sortResultLines(const QStringList& lines);

} // namespace vextrel
