// "Current Histogram Properties" of the active histogram window.
#include "display/CurrentHistogram.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <utility>

#include "display/DialogParts.h"
#include "display/Histogram.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/DialogUnits.h"

using namespace orvelle;
using namespace orvelle::display;

namespace {

// Shows the properties of one histogram window for editing and hands them back when the dialog is
// accepted. The constructor brings the window's values into range before showing them; accept
// reads all five fields, stores them in the members and passes an adjusted copy to the window.
// Without a window, the members are shown as they stand and accept only stores the entries.
constexpr unsigned kSmallestPlotHeight = 100;

// A plain conversion would turn -1 into the largest unsigned value.
unsigned NotNegative(int v)
{
    return v < 0 ? 0u : static_cast<unsigned>(v);
}

// Caps at INT_MAX, since a larger value has no int equal to it.
int AsInt(unsigned v)
{
    return static_cast<int>(std::min<unsigned>(v, INT_MAX));
}

}  // namespace

CCurrentHistogram::CCurrentHistogram(CHistogram* window, QWidget* parent) : QDialog(parent), window_(window)
{
    const platform::DialogUnits units;
    SetUpDialog(this, units, QStringLiteral("Current Histogram Properties"), 157, 182);
    platform::Label(this, units, "Max Positive Value", 11, 15, 61, 8);
    maximumEdit_ = platform::Edit(this, units, 1008, 81, 15, 40, 14);
    platform::Label(this, units, "Min Negative Value", 11, 40, 63, 8);
    minimumEdit_ = platform::Edit(this, units, 1009, 81, 40, 40, 14);
    platform::Label(this, units, "Histogram Height", 11, 75, 55, 8);
    heightEdit_ = platform::Edit(this, units, 1027, 81, 75, 40, 14);
    platform::Label(this, units, "Pixels", 126, 75, 19, 8);
    platform::Label(this, units, "Histogram Width", 11, 100, 53, 8);
    widthEdit_ = platform::Edit(this, units, 1028, 81, 100, 40, 14);
    platform::Label(this, units, "Pixels", 126, 100, 19, 8);
    platform::Label(this, units, "Space Between", 11, 125, 52, 8);
    spaceEdit_ = platform::Edit(this, units, 1029, 81, 125, 40, 14);
    platform::Label(this, units, "Pixels", 126, 125, 19, 8);
    AcceptButton(this, units, 53, 155, 50, 14);

    if (const CHistogram* window = window_) {
        const HistogramProperties p = window->ReadProperties();
        // The range shown includes zero: one from 2 to 5 appears as 0 to 5.
        maximum = p.maximum < 0 ? 0.0f : p.maximum;
        minimum = p.minimum > 0 ? 0.0f : p.minimum;
        plotHeight = std::max(NotNegative(p.plotHeight), kSmallestPlotHeight);
        barWidth = p.barWidth == 0 ? 1u : NotNegative(p.barWidth);
        space = NotNegative(p.space);
    }
    platform::ShowNumber(maximumEdit_, maximum);
    platform::ShowNumber(minimumEdit_, minimum);
    platform::ShowInteger(heightEdit_, plotHeight);
    platform::ShowInteger(widthEdit_, barWidth);
    platform::ShowInteger(spaceEdit_, space);
}

void CCurrentHistogram::accept()
{
    float typedMaximum = 0.0f;
    float typedMinimum = 0.0f;
    unsigned typedHeight = 0;
    unsigned typedWidth = 0;
    unsigned typedSpace = 0;
    // Reads into locals and stops at the first entry that fails, so the members keep their old
    // values and the dialog stays open.
    if (!platform::ReadFloat(maximumEdit_, typedMaximum) || !platform::ReadFloat(minimumEdit_, typedMinimum)
        || !platform::ReadUnsigned(heightEdit_, typedHeight)
        || !platform::ReadUnsigned(widthEdit_, typedWidth) || !platform::ReadUnsigned(spaceEdit_, typedSpace))
        return;
    maximum = typedMaximum;
    minimum = typedMinimum;
    plotHeight = typedHeight;
    barWidth = typedWidth;
    space = typedSpace;
    if (CHistogram* window = window_) {
        // Bounds typed the wrong way round are exchanged in the members as well: maximum -1 and
        // minimum 4 become 4 and -1.
        if (minimum > maximum)
            std::swap(maximum, minimum);
        HistogramProperties p;
        p.maximum = maximum;
        p.minimum = minimum;
        p.space = AsInt(space);
        p.barWidth = barWidth == 0 ? 1 : AsInt(barWidth);
        // The limit applies to the value passed on: for a typed 40 the window gets 100, while the
        // member keeps 40.
        p.plotHeight =
            plotHeight < kSmallestPlotHeight ? static_cast<int>(kSmallestPlotHeight) : AsInt(plotHeight);
        window->SetProperties(p);
    }
    QDialog::accept();
}
