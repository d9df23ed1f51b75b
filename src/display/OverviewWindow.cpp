// The screen overview window.
#include "display/OverviewWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/GridWindow.h"
#include "display/NewWindow.h"
#include "display/WellReadings.h"
#include "display/WellTrendWindow.h"
#include "io/Layout.h"
#include "io/WellNames.h"
#include "platform/Messages.h"
#include "platform/WorkArea.h"
#include "render/GridRecords.h"
#include "render/Painting.h"

namespace orvelle::display {

namespace {

// The thumbnails across: as many as fit a page of the work area.
constexpr int kInitialWidth = 980;
constexpr int kInitialHeight = 640;

// Each well of the plate x well image is as many pixels square as let a plate
// row fill about a page's width, 1 to 8.
int PlateWellPixelsPerWell(int wells)
{
    // The quotient is cut to whole pixels: 96 wells give 980 / 96 = 10, held to 8; 384 wells give
    // 2; 1536 wells give 0, raised to 1. The inner max keeps a plate of no wells from dividing by
    // zero.
    return std::clamp(kInitialWidth / std::max(1, wells), 1, 8);
}

}  // namespace

// The canvas of the thumbnail tab. It keeps no copy of the overview but reads the owner's at each
// paint and click, so after the owner replaces the overview it must call Resize and update here.
class OverviewCanvas final : public QWidget {
public:
    // Qt does not erase the background of an opaque widget, so the paint has to cover the whole
    // exposed rectangle itself.
    explicit OverviewCanvas(COverviewWindow* owner) : owner_(owner) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Resize()
    {
        const render::OverviewLayout& layout = owner_->overview().layout;
        // The layout's sizes are capped at 2^24 = 16,777,216 while still long long, so that the
        // cast to int cannot overflow for a very tall screen.
        setFixedSize(static_cast<int>(std::min<long long>(layout.contentWidth(), 1 << 24)),
                     static_cast<int>(std::min<long long>(layout.contentHeight(), 1 << 24)));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect r = event->rect();
        QPainter painter(this);
        // The origin moves to the top of the exposed strip, and the same top is passed on as the
        // offset into the content. The two belong together: changing one alone would shift the
        // plates while scrolling.
        painter.translate(0, r.top());
        const render::ScreenOverview& o = owner_->overview();
        render::PaintOverview(painter, o.layout, o.images, o.labels, r.top(), width(), r.height());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // A click that hits no plate yields an empty optional and does nothing. The plate number
        // is 1-based, as OpenPlate expects.
        if (const std::optional<int> p = owner_->overview().layout.plateAt(at.x(), at.y()))
            owner_->OpenPlate(*p);
    }

private:
    COverviewWindow* owner_;
};

// The whole assay as one image, plates down and well positions across. A
// click on a well position opens its well trend; the pointer's plate and
// well show in a tooltip.
class PlateWellCanvas final : public QWidget {
public:
    explicit PlateWellCanvas(COverviewWindow* owner) : owner_(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt sends move events only while a button is held, and the tooltip and
        // read-out would not follow a hovering pointer.
        setMouseTracking(true);
    }
    // Image, well width and plate height change together, because At recovers the counts of plates
    // and wells by dividing the image's size by them. Neither number may be zero.
    void SetImage(QImage image, int pixelsPerWell, int plateHeight)
    {
        image_ = std::move(image);
        pixelsPerWell_ = pixelsPerWell;
        plateHeight_ = plateHeight;
        // The widget is exactly as large as the image, so a mouse position is also an image pixel,
        // with no scaling in between.
        setFixedSize(image_.size());
        update();
    }
    const QImage& image() const { return image_; }
    int pixelsPerWell() const { return pixelsPerWell_; }
    int plateHeight() const { return plateHeight_; }
    std::optional<render::PlateWell> At(QPoint point) const
    {
        if (image_.isNull())
            return std::nullopt;
        // The counts come from the image itself: at 2 pixels a well, an image 768 pixels wide has
        // 384 wells, and at 3 pixels a plate, one 300 high has 100 plates.
        return render::PlateWellAt(point.x(), point.y(), image_.height() / plateHeight_,
                                   image_.width() / pixelsPerWell_, pixelsPerWell_, plateHeight_);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Only the exposed part is copied, from the same rectangle of the image, so scrolling
        // costs no more than the strip that comes into view.
        painter.drawImage(event->rect().topLeft(), image_, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (const std::optional<render::PlateWell> at = At(event->position().toPoint()))
            owner_->OpenWellTrend(at->well);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const std::optional<render::PlateWell> at = At(event->position().toPoint());
        // Off the wells the tooltip goes, but nothing is published, so listeners of the hub are
        // not told that the pointer has left.
        if (!at) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(event->globalPosition().toPoint(), owner_->PlateWellTip(at->plate, at->well),
                           this);
        WellReadings::Instance().Publish(owner_->PlateWellReading(at->plate, at->well));
    }

private:
    COverviewWindow* owner_;
    QImage image_;
    // Both sizes start at 1 rather than 0 so that they are valid divisors before the first
    // SetImage.
    int pixelsPerWell_ = 1;
    int plateHeight_ = 1;
};

// The axis beside the plate x well image: the plate numbers down its left
// side, or the well positions under it, painted as the saved picture paints
// them (render::PaintPlateAxis, render::PaintWellAxis).
class PlateWellAxis final : public QWidget {
public:
    // Only the thickness across the axis is fixed here; its length follows the canvas in Resize.
    // The row count is used by the horizontal axis alone.
    PlateWellAxis(const PlateWellCanvas* canvas, Qt::Orientation orientation, int rows)
        : canvas_(canvas), orientation_(orientation), rows_(rows)
    {
        if (orientation_ == Qt::Vertical)
            setFixedWidth(render::kPlateAxisWidth);
        else
            setFixedHeight(render::kWellAxisHeight);
    }
    // Follows the image's size.
    void Resize()
    {
        // Reads the size that SetImage has just fixed on the canvas, so it must run after
        // SetImage; earlier it would take the length of the previous image.
        if (orientation_ == Qt::Vertical)
            setFixedHeight(std::max(1, canvas_->height()));
        else
            setFixedWidth(std::max(1, canvas_->width()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        if (canvas_->image().isNull())
            return;
        const QColor ink = palette().text().color();
        // The axis works in the image's own units: dividing the width by the pixels per well gives
        // back the number of wells, so labels and image stay in step.
        const int k = std::max(1, canvas_->pixelsPerWell());
        if (orientation_ == Qt::Vertical)
            render::PaintPlateAxis(painter, rect(),
                                   canvas_->image().height() / std::max(1, canvas_->plateHeight()),
                                   canvas_->plateHeight(), ink);
        else
            render::PaintWellAxis(painter, rect(), canvas_->image().width() / k, k, rows_, ink);
    }

private:
    const PlateWellCanvas* canvas_;
    Qt::Orientation orientation_;
    int rows_;
};

// The colour legend of the overview's scale, beside both tabs.
class LegendCanvas final : public QWidget {
public:
    explicit LegendCanvas(COverviewWindow* owner) : owner_(owner)
    {
        // A starting size only; Rebuild sets the width anew from the labels of the current range.
        setFixedSize(render::kLegendWidth, render::kLegendHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        render::PaintLegend(painter, 0, 0, owner_->overview().maximum, owner_->overview().minimum);
    }

private:
    COverviewWindow* owner_;
};

// Reads everything before a window exists, so a refused file leaves nothing to undo. The file is
// read before the work area is checked, so its message comes first when both fail.
COverviewWindow* COverviewWindow::Create(QMdiArea* workArea, ApplicationSettings& settings,
                                         const std::string& path, const std::string& name)
{
    Assay assay;
    std::string error;
    if (!render::ReadAssayForPicture(path, assay, error)) {
        platform::ShowMessage(error);
        return nullptr;
    }
    // A layout that cannot be read marks nothing; the values still show.
    std::string layoutError;
    std::optional<WellRoles> roles = LayoutOfAssay(path, assay.P, assay.R, assay.C, layoutError);
    if (workArea == nullptr) {
        ShowCannotCreate();
        return nullptr;
    }
    // The assay is moved into the window, so its dimensions must be used before this point, as the
    // layout lookup does. Without a layout the window gets default roles.
    auto* window = new COverviewWindow(workArea, settings, std::move(assay),
                                       roles ? std::move(*roles) : WellRoles{}, path, name);
    workArea->addSubWindow(window);
    platform::ShowInsideWorkArea(workArea, window, QSize(kInitialWidth, kInitialHeight));
    return window;
}

// Builds all widgets first and calls Rebuild last, because Rebuild touches both canvases, both
// axes, the legend and the check box.
COverviewWindow::COverviewWindow(QMdiArea* workArea, ApplicationSettings& settings, Assay assay,
                                 WellRoles roles, std::string path, const std::string& name)
    : workArea_(workArea),
      settings_(settings),
      assay_(std::move(assay)),
      roles_(std::move(roles)),
      path_(std::move(path)),
      name_(name)
{
    // An annotation that cannot be read names nothing; the values still show.
    std::string annotationError;
    // The dimensions come from the member, since the constructor's parameter has already been
    // moved from.
    if (std::optional<Annotation> annotation =
            AnnotationOfAssay(path_, assay_.P, assay_.R, assay_.C, annotationError))
        annotation_ = std::move(*annotation);
    // Closing destroys the window and its child widgets, so a pointer returned by Create must not
    // be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(Format("Screen overview: %s", name)));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    ownRange_ = new QCheckBox(QStringLiteral("Screen's own range"), body);
    column->addWidget(ownRange_);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    tabs_ = new QTabWidget(body);
    QTabWidget* tabs = tabs_;
    scroll_ = new QScrollArea(tabs);
    scroll_->setBackgroundRole(QPalette::Base);
    canvas_ = new OverviewCanvas(this);
    scroll_->setWidget(canvas_);
    tabs->addTab(scroll_, QStringLiteral("Plates"));
    auto* plateWellPage = new QWidget(tabs);
    auto* plateWellColumn = new QVBoxLayout(plateWellPage);
    plateWellColumn->setContentsMargins(0, 4, 0, 0);
    // The well to follow can also be named from the keyboard.
    auto* hint = new QHBoxLayout;
    plateWellColumn->addLayout(hint);
    hint->addWidget(new QLabel(QStringLiteral("Plates down, well positions across. Click a well position, or "
                                              "name it, to follow it across the plates:"),
                               plateWellPage));
    wellEntry_ = new QLineEdit(plateWellPage);
    wellEntry_->setPlaceholderText(QStringLiteral("H12"));
    wellEntry_->setMaximumWidth(80);
    hint->addWidget(wellEntry_);
    auto* follow = new QPushButton(QStringLiteral("&Follow Well"), plateWellPage);
    hint->addWidget(follow);
    hint->addStretch(1);
    connect(follow, &QPushButton::clicked, this, [this] { FollowWell(wellEntry_->text().toStdString()); });
    connect(wellEntry_, &QLineEdit::returnPressed, this,
            [this] { FollowWell(wellEntry_->text().toStdString()); });
    auto* plateWellScroll = new QScrollArea(plateWellPage);
    plateWellScroll->setBackgroundRole(QPalette::Base);
    // The image with its axes, scrolling together.
    auto* plateWellBody = new QWidget;
    auto* plateWellGrid = new QGridLayout(plateWellBody);
    plateWellGrid->setContentsMargins(0, 0, 0, 0);
    plateWellGrid->setSpacing(0);
    plateWellCanvas_ = new PlateWellCanvas(this);
    // Both axes hold the canvas pointer and ask it for sizes, so the canvas has to be made before
    // them.
    plateAxis_ = new PlateWellAxis(plateWellCanvas_, Qt::Vertical, assay_.R);
    wellAxis_ = new PlateWellAxis(plateWellCanvas_, Qt::Horizontal, assay_.R);
    plateWellGrid->addWidget(plateAxis_, 0, 0);
    plateWellGrid->addWidget(plateWellCanvas_, 0, 1);
    plateWellGrid->addWidget(wellAxis_, 1, 1);
    // The empty third row and column take all spare room, which keeps the image at the top left
    // with its axes touching it.
    plateWellGrid->setRowStretch(2, 1);
    plateWellGrid->setColumnStretch(2, 1);
    plateWellScroll->setWidget(plateWellBody);
    // Lets the body follow its layout when Rebuild changes the fixed sizes of image and axes.
    plateWellScroll->setWidgetResizable(true);
    plateWellColumn->addWidget(plateWellScroll);
    tabs->addTab(plateWellPage, QStringLiteral("Plate x well"));
    row->addWidget(tabs, 1);
    legend_ = new LegendCanvas(this);
    row->addWidget(legend_, 0, Qt::AlignTop);
    setWidget(body);
    // A raw screen lies far from the legend's range: the window opens on the
    // screen's own range, the legend's a click away.
    ownRange_->setChecked(true);
    // Connected after the box has been ticked, so the tick does not start a Rebuild of its own;
    // the call at the end of the constructor makes the first images.
    connect(ownRange_, &QCheckBox::toggled, this, [this](bool) { Rebuild(); });
    // The thumbnails follow the window's width once it rests.
    relayout_ = new QTimer(this);
    // Each resize restarts this one-shot timer, so a drag of the window's edge leads to a single
    // check 120 ms after its last step.
    relayout_->setSingleShot(true);
    relayout_->setInterval(120);
    connect(relayout_, &QTimer::timeout, this, [this] {
        // The images are made again only if the new width changes the thumbnail size or the number
        // across; most small resizes need neither.
        if (ThumbnailsFor(scroll_->viewport()->width())
            != Thumbnails{overview_.layout.pixelsPerWell(), overview_.layout.across()})
            Rebuild();
    });
    Rebuild();
}

COverviewWindow::Thumbnails COverviewWindow::ThumbnailsFor(int width) const
{
    // At the first width as many across as fit; wider, as many across grow
    // to fill it; narrower, they stay as they are and the grid scrolls.
    const int least = render::OverviewPixelsPerWell(assay_.R, assay_.C);
    const int firstAcross = render::OverviewLayout::AcrossFor(kInitialWidth - 40, assay_.C, least);
    // A screen with fewer plates than fit is sized by its own count: with room for 8 but only 3
    // plates, the 3 grow to fill the width.
    const int across = std::min(firstAcross, std::max(1, assay_.P));
    // Solves width = gap + across * (columns * pixels + gap) for the pixels. Were the gap 10, a
    // width of 1210 with 4 across and 24 columns would give (1200 / 4 - 10) / 24 = 12, rounded
    // down so the row still fits.
    const int grown = ((width - render::OverviewLayout::kGap) / across - render::OverviewLayout::kGap)
                      / std::max(1, assay_.C);
    // Growth stops at four times the least size. The number across is then worked out again below,
    // so a very wide window gains plates once they can grow no more.
    const int ppw = std::clamp(grown, least, 4 * least);
    return {ppw, render::OverviewLayout::AcrossFor(std::max(width, kInitialWidth - 40), assay_.C, ppw)};
}

void COverviewWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    // Resize events can come before the constructor has made the timer; those need no check, as
    // Rebuild still follows.
    if (relayout_ != nullptr)
        relayout_->start();
}

bool COverviewWindow::ownRange() const
{
    return ownRange_->isChecked();
}

void COverviewWindow::SetOwnRange(bool own)
{
    // Works through the check box, whose toggled signal runs Rebuild. Setting the state it already
    // has emits nothing and rebuilds nothing.
    ownRange_->setChecked(own);
}

// Makes the overview first, since its maximum and minimum then colour the plate x well image and
// label the legend. The legend settings are read here, so a change of them shows only at the next
// Rebuild.
void COverviewWindow::Rebuild()
{
    // Until the window is shown its viewport has no settled width, so the first build assumes the
    // opening width less 40, that is 940.
    const Thumbnails thumbnails =
        ThumbnailsFor(isVisible() ? scroll_->viewport()->width() : kInitialWidth - 40);
    overview_ =
        render::MakeScreenOverview(assay_, path_, thumbnails.across, ownRange(), settings_.LegendMaximum,
                                   settings_.LegendMinimum, thumbnails.pixelsPerWell);
    // The legend widens for labels of large values.
    legend_->setFixedSize(render::LegendWidth(overview_.maximum, overview_.minimum), render::kLegendHeight);
    canvas_->Resize();
    canvas_->update();
    const int ppw = PlateWellPixelsPerWell(assay_.Wells());
    const int plateHeight = render::PlateWellPlateHeight(assay_.P, ppw);
    plateWellCanvas_->SetImage(
        render::PlateWellImage(assay_, overview_.maximum, overview_.minimum, ppw, plateHeight), ppw,
        plateHeight);
    // The axes come after SetImage because they copy the canvas's new size.
    plateAxis_->Resize();
    wellAxis_->Resize();
    legend_->update();
}

render::Picture COverviewWindow::WholePicture() const
{
    // The tab in front decides which picture is saved. Both carry the range of the last Rebuild,
    // so the picture matches the screen.
    if (showsPlateWell())
        return render::PlateWellPicture(plateWellCanvas_->image(), overview_.maximum, overview_.minimum,
                                        plateWellCanvas_->plateHeight(), plateWellCanvas_->pixelsPerWell(),
                                        assay_.R);
    return render::OverviewPicture(overview_.layout, overview_.images, overview_.labels, overview_.maximum,
                                   overview_.minimum);
}

void COverviewWindow::OpenPlate(int p)
{
    // Plates count from 1 to P; the check also covers callers other than the canvas.
    if (p < 1 || p > assay_.P)
        return;
    const std::string caption = Format("%s plate %d", name_, p);
    CNewWindow::CreatePlate(workArea_, settings_,
                            render::PlateGridRecord(settings_, assay_, roles_, p, &annotation_), caption);
}

bool COverviewWindow::showsPlateWell() const
{
    // Index 1 is the plate x well page only because it is added after the thumbnails; a tab put
    // before it would need this and ShowPlateWell changed.
    return tabs_->currentIndex() == 1;
}

void COverviewWindow::ShowPlateWell(bool show)
{
    tabs_->setCurrentIndex(show ? 1 : 0);
}

QString COverviewWindow::PlateWellTip(int p, int w) const
{
    const double v = assay_.at(p, w);
    // NaN marks a missing value and is put in words rather than formatted as a number.
    const std::string value = std::isnan(v) ? std::string("missing") : Format("%.4f", v);
    const std::string holds = annotation_.Describe(p, w);
    // The last line break is added only with an annotation. Plate 3, well 96 on 8 rows at 0.5
    // without one reads "plate 3", "well H12 (96)", "0.5000".
    return QString::fromStdString(Format("plate %d\nwell %s (%d)\n%s%s%s", p, WellNameOfNumber(w, assay_.R),
                                         w, value, holds.empty() ? "" : "\n", holds));
}

WellReading COverviewWindow::PlateWellReading(int p, int w) const
{
    const double v = assay_.at(p, w);
    // The layout's word for a well that holds no sample.
    const WellRole role = roles_.at(p, w);
    std::string annotation = role == WellRole::Sample ? "" : RoleName(role);
    const std::string holds = annotation_.Describe(p, w);
    if (!holds.empty())
        annotation += (annotation.empty() ? "" : ", ") + holds;
    return {windowTitle(), QString::fromStdString(Format("%s on plate %d", WellNameOfNumber(w, assay_.R), p)),
            std::isnan(v) ? QStringLiteral("missing") : QString::fromStdString(Format("%.4f", v)),
            QString::fromStdString(annotation)};
}

CWellTrendWindow* COverviewWindow::FollowWell(const std::string& well)
{
    int w = 0;
    std::string why;
    // ParseWell fills w only for use after success; on failure its reason goes into the message
    // and no window opens.
    if (!ParseWell(well, assay_.R, assay_.C, w, why)) {
        platform::ShowMessage(Format("The assay %s has no well %s: %s", name_, well, why));
        return nullptr;
    }
    return OpenWellTrend(w);
}

CWellTrendWindow* COverviewWindow::OpenWellTrend(int w)
{
    if (w < 1 || w > assay_.Wells())
        return nullptr;
    // A single plate gives no trend to follow, so the user is told before any trends are computed.
    if (assay_.P < 2) {
        platform::ShowMessage(kTooFewPlates);
        return nullptr;
    }
    // The trends follow the well correction's settings as they are now; a
    // change of them standardises the plates again.
    const TrendSettings now{settings_.UseLogTransform, settings_.RemoveOutliers, settings_.OutlierSigma};
    // The trends of all wells are kept between calls and made again only when one of these three
    // settings differs. A further setting that affects them must join TrendSettings, or old trends
    // would be shown.
    if (!trends_ || !(trendSettings_ == now)) {
        trends_ = std::make_unique<WellTrends>(assay_, roles_, settings_);
        trendSettings_ = now;
    }
    render::WellTrendPlot plot;
    plot.trend = trends_->Of(w);
    // The title is made from the trend, so the trend must be set before it.
    plot.title = render::WellTrendTitle(name_, assay_.R, assay_.C, plot.trend);
    // One entry is added per plate, even an empty one, so that entry p - 1 belongs to plate p, as
    // the trend window's tooltip expects. Without an annotation the list stays empty.
    if (!annotation_.empty())
        for (int p = 1; p <= assay_.P; ++p)
            plot.annotation.push_back(annotation_.Describe(p, w));
    const std::string caption = Format("Well trend: %s well %s", name_, WellNameOfNumber(w, assay_.R));
    return CWellTrendWindow::Create(workArea_, std::move(plot), QString::fromStdString(caption));
}

QWidget* COverviewWindow::canvas() const
{
    // Returned as a plain QWidget because the canvas class is defined only in this source file.
    return canvas_;
}

QWidget* COverviewWindow::plateWellCanvas() const
{
    return plateWellCanvas_;
}

}  // namespace orvelle::display
