/*
 * One pass appends each line to its group, so list order survives.
 */
#include "dialogs/result_report.h"

#include "vextrel/messages.h"

namespace vextrel {

ResultRows sortResultLines(const QStringList& lines) {
    ResultRows rows;
    for (const QString& line : lines) {
        // A lone "*" stops here, so mid(1) below never yields an empty row.
        if (line.size() < 2) {
            continue;
        }
        if (line.startsWith(QLatin1Char(kFailureMark))) {
            rows.failures.append(line.mid(1));
        } else {
            rows.successes.append(line);
        }
    }
    return rows;
}

} // namespace vextrel
