// "Current Histogram Properties": scale, plot height, bar width and bar
// spacing of the active histogram window only.
#pragma once

#include <QDialog>

class QLineEdit;

namespace orvelle::display {

class CHistogram;

class CCurrentHistogram final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kId = 153;

    // `window` is the window the dialog acts on: the active one of its kind,
    // or none (the dialog then shows zeros and changes nothing).
    explicit CCurrentHistogram(CHistogram* window, QWidget* parent = nullptr);

    float maximum = 0.0f;
    float minimum = 0.0f;
    unsigned space = 0;
    unsigned plotHeight = 0;
    unsigned barWidth = 0;

    // OK: the edits are read (a bad entry keeps the dialog open with its
    // prompt); the active histogram window, if any, takes the values. The
    // command lays the window out after the dialog has closed.
    void accept() override;

private:
    CHistogram* window_;
    QLineEdit* maximumEdit_;
    QLineEdit* minimumEdit_;
    QLineEdit* heightEdit_;
    QLineEdit* widthEdit_;
    QLineEdit* spaceEdit_;
};

}  // namespace orvelle::display
