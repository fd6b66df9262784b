// Test aid for the end-to-end tests, not part of the product: a small window that starts a real
// drag of the files named on its command line as soon as the mouse is pressed on it, so that a
// test can drag files from outside the application onto it, as from a file manager.
//   vextrel_drag_source FILE...
// The target asks the source for the dragged data when the drop arrives, which may be after
// the drag has ended here: the source hides its window then but keeps running until ended.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(const QStringList& paths)
        : QLabel(QStringLiteral("drag source")), paths_(paths) {
        setAlignment(Qt::AlignCenter);
        setWindowTitle(QStringLiteral("vextrel drag source"));
        resize(160, 160);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths_) {
            urls.append(QUrl::fromLocalFile(path));
        }
        mime->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop %s\n", action == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
        hide();
    }

private:
    QStringList paths_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        paths.append(QString::fromLocal8Bit(argv[i]));
    }
    DragSource source(paths);
    source.show();
    return QApplication::exec();
}
