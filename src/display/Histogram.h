// The histogram window: the column means (one bar per column) or the row
// means (one bar per row) of one result file as a bar chart. Bars of
// non-negative means are red and rise from the zero line, bars of negative
// means are blue and hang below it; grid lines every 30 pixels carry their
// scale values.
#pragma once

#include <string>
#include <vector>

#include "display/DisplayWindow.h"
#include "render/DisplayGeometry.h"

namespace orvelle::display {

// The record of a histogram window, in this order.
struct HistogramRecord {
    int rows = 0;
    int columns = 0;
    float scaleMaximum = 0.0f;  // largest single value of the file
    float scaleMinimum = 0.0f;  // smallest single value of the file
    int plotHeight = 300;
    int plotWidth = 0;
    int clientHeight = 0;  // measured by the last layout; the vertical page step
    int barWidth = 10;
    int space = 5;
    std::string filePath;
    std::vector<float> barValues;
    render::HistogramMode mode = render::HistogramMode::Columns;
    int numberOfBars = 0;
    int initialWidth = 0;
    std::vector<render::PixelRect> barRects;  // from the first visible bar on
    int plotTop = render::HistogramLayout::kPlotTop;
    int plotBottom = render::HistogramLayout::kPlotTop + 300;
    int zeroLine = 0;
    int leftMargin = render::HistogramLayout::kLeftMargin;
    int verticalPosition = 0;
    int verticalOffset = 0;
    int lastVerticalPosition = 0;
    int firstVisibleBar = 0;
    int lastFirstBar = 0;
    int visibleBars = 0;
};

// The values of the "Current Histogram Properties" dialog.
struct HistogramProperties {
    float maximum = 0.0f;
    float minimum = 0.0f;
    int space = 0;
    int plotHeight = 0;
    int barWidth = 0;
};

class CHistogram final : public orvelle::display::DisplayWindow {
    Q_OBJECT

public:
    static constexpr orvelle::display::DisplayKind kKind = orvelle::display::DisplayKind::Histogram;

    enum class Made { Window, Refused, CannotCreate };

    // A new histogram window of the file in InputPath, captioned with
    // InputName: the column histogram for mode 0, the row histogram for mode 1
    // (any other mode counts as 0). `made` tells why there is none.
    static CHistogram* Create(QMdiArea* workArea, orvelle::ApplicationSettings& settings, int mode,
                              Made* made = nullptr);

    const orvelle::display::HistogramRecord& record() const { return record_; }
    orvelle::render::HistogramLayout Geometry() const;

    // Placement, scroll state, zero line and bar rectangles, then a repaint.
    void Layout();
    void ZoomIn(int widthStep, int heightStep);
    void ZoomOut(int widthStep, int heightStep);
    orvelle::display::HistogramProperties ReadProperties() const;
    // Takes the values as given; the caller lays the window out afterwards.
    void SetProperties(const orvelle::display::HistogramProperties& properties);

    void Activate() override;
    orvelle::render::Picture WholePicture() const override;

    // The first laid-out bar whose rectangle holds the point, edges included,
    // with "C:%d     %f" or "R:%d     %f"; nothing elsewhere.
    orvelle::display::TipTool TipAt(QPoint point) const;

protected:
    void PaintClient(QPainter& painter) override;
    void ClientMouseMoved(QPoint point) override;
    int ScrollPosition(Qt::Orientation orientation, orvelle::render::ScrollAction action,
                       int position) override;
    void ScrolledTo(Qt::Orientation orientation, int position) override;

private:
    CHistogram(QMdiArea* workArea, orvelle::ApplicationSettings& settings, const QString& caption);
    void RebuildBars();

    orvelle::display::HistogramRecord record_;
};

}  // namespace orvelle::display
