// The well trend window: one well position followed across the plates of an
// assay, as the well correction sees it (the standardised values, the line it
// fits and the corrected values). It opens from a click on the plate x well
// image of the screen overview. Zoom In and Zoom Out change the room each
// plate takes; the plot's height follows the window. Its picture goes to the
// clipboard (Copy Picture to Clipboard) or a file (File > Save Picture As).
#pragma once

#include <QImage>
#include <QMdiSubWindow>

#include "render/WellTrend.h"

class QMdiArea;
class QScrollArea;

namespace orvelle::display {

class WellTrendCanvas;

class CWellTrendWindow final : public QMdiSubWindow {
    Q_OBJECT

public:
    // The window of `plot` in the work area, titled `caption`; nothing
    // (after the usual message) without a work area.
    static CWellTrendWindow* Create(QMdiArea* workArea, render::WellTrendPlot plot, const QString& caption);

    const render::WellTrendPlot& plot() const { return plot_; }
    const render::WellTrendLayout& layout() const { return layout_; }
    int pixelsPerPlate() const { return render::kWellTrendPlateSteps[step_]; }
    void ZoomIn();
    void ZoomOut();
    // The whole plot at the current zoom and height.
    render::Picture WholePicture() const;
    // Puts the whole plot on the clipboard and returns it.
    QImage CopyPicture() const;
    // The canvas that shows the plot (for tests: its pixels and tooltips).
    QWidget* canvas() const;
    // The tooltip text for a pixel column of the canvas; empty outside the plot.
    QString TipAt(int x) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CWellTrendWindow(render::WellTrendPlot plot, const QString& caption);
    void Relayout();

    render::WellTrendPlot plot_;
    int step_ = 0;
    render::WellTrendLayout layout_;
    QScrollArea* scroll_ = nullptr;
    WellTrendCanvas* canvas_ = nullptr;
};

}  // namespace orvelle::display
