#pragma once

#include <QWidget>

class QPushButton;

namespace vextrel {

// The band at the top of both work screens: the decrypt button (black) at the left and the
// encrypt button (green) at the right, evenly spaced across the width.
class ScreenTitleBar : public QWidget {
    Q_OBJECT

public:
    ScreenTitleBar(const QString& decryptLabel, const QString& encryptLabel,
                   QWidget* parent = nullptr);

    // Object names "decryptButton" and "encryptButton".
    QPushButton* decryptButton() const { return decryptButton_; }
    QPushButton* encryptButton() const { return encryptButton_; }

private:
    QPushButton* decryptButton_;
    QPushButton* encryptButton_;
};

} // namespace vextrel
