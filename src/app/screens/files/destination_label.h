#pragma once

#include <QAbstractButton>

#include <optional>

namespace vextrel {

// The destination band's label: "Click to Select Write Destination Folder" until a folder is
// chosen, then "Set to write to ..", the folder in normalised form and "Click to change". A
// click anywhere on it asks for the folder picker. The lines wrap to the band's width (a path
// breaks anywhere) and the whole is scaled down where it would not fit the band's height.
class DestinationLabel : public QAbstractButton {
    Q_OBJECT

public:
    inline static const QString kSelectText =
        QStringLiteral("Click to Select Write Destination Folder");
    inline static const QString kSetText = QStringLiteral("Set to write to ..");
    inline static const QString kChangeText = QStringLiteral("Click to change");

    explicit DestinationLabel(QWidget* parent = nullptr);

    // The folder as shown, or nothing while none is chosen.
    void setFolder(const std::optional<QString>& normalisedFolder);
    // The lines shown, top to bottom.
    QStringList lines() const;
    // How much the lines are shrunk to fit: 1 when they fit as they are.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        QFont font;
    };
    QList<Line> layoutLines() const;
    double heightAt(double width) const;
    double fittingScale(const QSizeF& area) const;
    QRectF contentArea() const;

    std::optional<QString> folder_;
};

} // namespace vextrel
