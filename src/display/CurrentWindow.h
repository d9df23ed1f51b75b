// "Current Window Properties": square size and colour scale of the active
// matrix window only.
#pragma once

#include <QDialog>

class QLineEdit;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class CCurrentWindow final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kId = 151;

    explicit CCurrentWindow(orvelle::ApplicationSettings& settings, QWidget* parent = nullptr);

    int squareSize = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;

    // OK: the edits are read (a bad entry keeps the dialog open with its
    // prompt); the active matrix window, if any, takes the values.
    void accept() override;

private:
    orvelle::ApplicationSettings& settings_;
    QLineEdit* squareEdit_;
    QLineEdit* maximumEdit_;
    QLineEdit* minimumEdit_;
};

}  // namespace orvelle::display
