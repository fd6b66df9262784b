/*
 * Sets up the bar and gives it its own accessible interface in place of Qt's. The first bar
 * constructed installs a factory for the whole process; Qt calls it with an object's class name
 * when it needs an interface, and the one made here reads its percentage from the bar on each
 * request.
 */
#include "wait/run_progress_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vextrel {

namespace {

class RunProgressBarAccessible : public QAccessibleWidget {
public:
    explicit RunProgressBarAccessible(RunProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const auto* bar = static_cast<const QProgressBar*>(widget());
            const int span = bar->maximum() - bar->minimum();
            // On the range 0 to 1000 a value of 455 gives 45500 / 1000 = 45, rounded down, so 100%
            // appears only at the maximum. An empty range gives 0% instead of a division by zero.
            const int percent = span > 0 ? (bar->value() - bar->minimum()) * 100 / span : 0;
            return QStringLiteral("%1%").arg(percent);
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    // The name has to be the qualified one from the meta-object; null leaves other classes to Qt's
    // remaining factories.
    if (className == QLatin1String("vextrel::RunProgressBar") && object != nullptr &&
        object->isWidgetType()) {
        return new RunProgressBarAccessible(static_cast<RunProgressBar*>(object));
    }
    return nullptr;
}

} // namespace

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("waitProgressBar"));
    setRange(0, 1000);
    setTextVisible(false);
    setMeasure(tr("Share of the run done"));
}

void RunProgressBar::setMeasure(const QString& measure) {
    if (accessibleName() != measure) {
        setAccessibleName(measure);
    }
}

} // namespace vextrel
