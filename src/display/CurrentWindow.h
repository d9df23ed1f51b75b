// "Current Window Properties": square size and colour scale of the active
// matrix window only.
#pragma once

#include <QDialog>

class QLineEdit;

namespace orvelle::display {

class CNewWindow;

class CCurrentWindow final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kId = 151;

    // `window` is the window the dialog acts on: the active one of its kind,
    // or none (the dialog then shows zeros and changes nothing).
    explicit CCurrentWindow(CNewWindow* window, QWidget* parent = nullptr);

    int squareSize = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;

    // OK: the edits are read (a bad entry keeps the dialog open with its
    // prompt); the active matrix window, if any, takes the values.
    void accept() override;

private:
    CNewWindow* window_;
    QLineEdit* squareEdit_;
    QLineEdit* maximumEdit_;
    QLineEdit* minimumEdit_;
};

}  // namespace orvelle::display
