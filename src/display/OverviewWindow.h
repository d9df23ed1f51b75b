// The screen overview window (View > Screen Overview): every plate of an
// assay as a small heat map in a scrolling grid, under one colour scale (the
// legend's range, or the screen's own range by the switch above the grid),
// with plate number and barcode beneath each. A click on a plate opens its
// matrix window. A second tab shows the whole assay as one image, plates
// down and well positions across (both axes labelled), under the same scale;
// a click on a well position there opens its well trend window. The legend
// stands beside both. The window opens on the screen's own range, whole
// inside the work area; its thumbnails grow as it is made wider.
//
// The thumbnails are made once, when the window opens or the scale changes,
// never while painting: a paint draws only the ready images of the plates in
// view, so scrolling a screen of thousands of plates stays smooth.
#pragma once

#include <QMdiSubWindow>

#include <memory>
#include <string>

#include "compute/WellCorrection.h"
#include "display/WellReadings.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"
#include "plates/Annotation.h"
#include "render/FilePictures.h"

class QCheckBox;
class QMdiArea;
class QScrollArea;
class QLineEdit;
class QTabWidget;
class QTimer;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class OverviewCanvas;
class PlateWellCanvas;
class PlateWellAxis;
class CWellTrendWindow;

class COverviewWindow final : public QMdiSubWindow {
    Q_OBJECT

public:
    // The overview of the assay at `path`, named `name`, in the work area.
    // Nothing (after a message) when the file is refused.
    static COverviewWindow* Create(QMdiArea* workArea, ApplicationSettings& settings, const std::string& path,
                                   const std::string& name);

    const render::ScreenOverview& overview() const { return overview_; }
    bool ownRange() const;
    // Switches between the legend's range and the screen's own range; the
    // thumbnails are made again.
    void SetOwnRange(bool own);
    // The whole overview with its legend, for Save Picture As.
    render::Picture WholePicture() const;
    // Opens the matrix window of plate p (1-based); nothing for no such plate.
    void OpenPlate(int p);
    // Whether the plate x well tab is the one shown, and a switch to it (or
    // back to the thumbnails).
    bool showsPlateWell() const;
    void ShowPlateWell(bool show);
    // Opens the well trend window of well w (1-based) with the well
    // correction's current settings; nothing for no such well, and a
    // message for an assay of one plate.
    CWellTrendWindow* OpenWellTrend(int w);
    // The same for a well named as the entry of the plate x well tab takes
    // it ("H12", or its number down the columns); a message for a well the
    // plate does not have.
    CWellTrendWindow* FollowWell(const std::string& well);
    // The tooltip of plate p, well w in the plate x well image, and what the
    // well read-out shows of it.
    QString PlateWellTip(int p, int w) const;
    WellReading PlateWellReading(int p, int w) const;
    // The canvas that shows the thumbnails (for tests: its clicks and paint).
    QWidget* canvas() const;
    // The plate x well image of the second tab (for tests: its pixels).
    QWidget* plateWellCanvas() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The thumbnails' pixels per well and how many stand across a width.
    struct Thumbnails {
        int pixelsPerWell = 1;
        int across = 1;
        friend bool operator==(const Thumbnails&, const Thumbnails&) = default;
    };
    Thumbnails ThumbnailsFor(int width) const;
    COverviewWindow(QMdiArea* workArea, ApplicationSettings& settings, Assay assay, WellRoles roles,
                    std::string path, const std::string& name);
    void Rebuild();

    QMdiArea* workArea_;
    ApplicationSettings& settings_;
    Assay assay_;
    WellRoles roles_;
    Annotation annotation_;  // what the wells hold, when the assay has an annotation
    std::string path_;
    std::string name_;
    render::ScreenOverview overview_;
    QCheckBox* ownRange_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    OverviewCanvas* canvas_ = nullptr;
    PlateWellCanvas* plateWellCanvas_ = nullptr;
    PlateWellAxis* plateAxis_ = nullptr;
    PlateWellAxis* wellAxis_ = nullptr;
    QTimer* relayout_ = nullptr;
    QWidget* legend_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* wellEntry_ = nullptr;
    // The well correction's settings the trends were made with.
    struct TrendSettings {
        int log = 0;
        int trim = 0;
        float sigma = 0.0f;
        friend bool operator==(const TrendSettings&, const TrendSettings&) = default;
    };
    std::unique_ptr<WellTrends> trends_;
    TrendSettings trendSettings_;
};

}  // namespace orvelle::display
