// "Zoom" steps.
#include "display/Zoom.h"

#include <QComboBox>

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "display/DialogParts.h"
#include "platform/DialogControls.h"
#include "platform/DialogUnits.h"

using namespace orvelle;
using namespace orvelle::display;

namespace {

// "first", "first + step", ... for `count` entries.
QStringList Steps(int first, int step, int count)
{
    QStringList texts;
    for (int k = 0; k < count; ++k)
        texts << QString::number(first + k * step);
    return texts;
}

// Finds the list position for a stored value, for lists that start at 0. The division drops any
// remainder and the clamp keeps the result in the list: with step 10 and 16 entries, 25 gives
// position 2 (shown as 20) and 200 gives position 15 (shown as 150).
int Position(int value, int step, int count)
{
    return std::clamp(value / step, 0, count - 1);
}

// Each count both fills its list and, for width and height, bounds Position, so the two cannot
// drift apart.
constexpr int kMatrixSteps = 15;  // 1 .. 15 pixels
constexpr int kWidthSteps = 11;   // 0, 2, .. 20 pixels
constexpr int kHeightSteps = 16;  // 0, 10, .. 150 pixels

}  // namespace

CZoom::CZoom(ApplicationSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    const platform::DialogUnits units;
    SetUpDialog(this, units, QStringLiteral("Zoom"), 137, 182);
    platform::Group(this, units, "Matrix Zoom", 10, 5, 110, 50);
    platform::Group(this, units, "Histogram Zoom", 10, 65, 110, 80);
    matrixSteps_ = DropDownList(this, units, 1018, Steps(1, 1, kMatrixSteps), 15, 25, 50, 68);
    platform::Label(this, units, "In Pixels", 75, 25, 27, 8);
    platform::Label(this, units, "Histogram Width", 15, 85, 53, 8);
    widthSteps_ = DropDownList(this, units, 1025, Steps(0, 2, kWidthSteps), 15, 95, 48, 67);
    platform::Label(this, units, "In Pixels", 75, 95, 27, 8);
    platform::Label(this, units, "Histogram Height", 15, 115, 55, 8);
    heightSteps_ = DropDownList(this, units, 1026, Steps(0, 10, kHeightSteps), 15, 125, 48, 64);
    platform::Label(this, units, "In Pixels", 75, 125, 27, 8);
    AcceptButton(this, units, 15, 155, 105, 14);

    // The matrix list opens on a fixed entry, while the two histogram lists open on the stored
    // steps.
    matrixSteps_->setCurrentIndex(kOpeningMatrixPosition);
    heightSteps_->setCurrentIndex(Position(settings_.HistogramHeightStep, 10, kHeightSteps));
    widthSteps_->setCurrentIndex(Position(settings_.HistogramWidthStep, 2, kWidthSteps));
}

// Turns positions back into pixels, and nothing is stored before this. The matrix list starts at
// 1, hence the added one: position 7 in each list stores 8 for the matrix, 70 for the height and
// 14 for the width.
void CZoom::accept()
{
    settings_.MatrixZoomStep = matrixSteps_->currentIndex() + 1;
    settings_.HistogramHeightStep = heightSteps_->currentIndex() * 10;
    settings_.HistogramWidthStep = widthSteps_->currentIndex() * 2;
    QDialog::accept();
}
