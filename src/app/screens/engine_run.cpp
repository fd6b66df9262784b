#include "screens/engine_run.h"

#include <QCoreApplication>

namespace vextrel {

QThreadPool* engineThreadPool() {
    static QPointer<QThreadPool> pool;
    if (pool == nullptr) {
        pool = new QThreadPool(QCoreApplication::instance());
        // One run at a time, plus one of a screen that was dropped while its run finishes.
        pool->setMaxThreadCount(2);
    }
    return pool;
}

bool engineRunUnderway() {
    return engineThreadPool()->activeThreadCount() > 0;
}

} // namespace vextrel
