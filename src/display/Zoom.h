// "Zoom": the steps by which Zoom In and Zoom Out change the square size of
// the active matrix window and the bar width and plot height of the active
// histogram window.
#pragma once

#include <QDialog>

class QComboBox;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class CZoom final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kId = 150;
    // The matrix step list opens on "2", whatever the current step is.
    static constexpr int kOpeningMatrixPosition = 1;

    explicit CZoom(orvelle::ApplicationSettings& settings, QWidget* parent = nullptr);

    void accept() override;

private:
    orvelle::ApplicationSettings& settings_;
    QComboBox* matrixSteps_;
    QComboBox* widthSteps_;
    QComboBox* heightSteps_;
};

}  // namespace orvelle::display
