// The screen overview window.
#include "display/OverviewWindow.h"

#include <QCheckBox>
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
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/GridWindow.h"
#include "display/NewWindow.h"
#include "display/WellTrendWindow.h"
#include "plates/Layout.h"
#include "plates/WellNames.h"
#include "platform/Messages.h"
#include "render/GridRecords.h"

namespace orvelle::display {

namespace {

// The thumbnails across: as many as fit a page of the work area.
constexpr int kInitialWidth = 980;
constexpr int kInitialHeight = 640;

// Each well of the plate x well image is as many pixels square as let a plate
// row fill about a page's width, 1 to 8.
int PlateWellPixelsPerWell(int wells)
{
    return std::clamp(kInitialWidth / std::max(1, wells), 1, 8);
}

}  // namespace

class OverviewCanvas final : public QWidget {
public:
    explicit OverviewCanvas(COverviewWindow* owner) : owner_(owner) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Resize()
    {
        const render::OverviewLayout& layout = owner_->overview().layout;
        setFixedSize(static_cast<int>(std::min<long long>(layout.contentWidth(), 1 << 24)),
                     static_cast<int>(std::min<long long>(layout.contentHeight(), 1 << 24)));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect r = event->rect();
        QPainter painter(this);
        painter.translate(0, r.top());
        const render::ScreenOverview& o = owner_->overview();
        render::PaintOverview(painter, o.layout, o.images, o.labels, r.top(), width(), r.height());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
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
        setMouseTracking(true);
    }
    void SetImage(QImage image, int pixelsPerWell)
    {
        image_ = std::move(image);
        pixelsPerWell_ = pixelsPerWell;
        setFixedSize(image_.size());
        update();
    }
    const QImage& image() const { return image_; }
    std::optional<render::PlateWell> At(QPoint point) const
    {
        if (image_.isNull())
            return std::nullopt;
        return render::PlateWellAt(point.x(), point.y(), image_.height() / pixelsPerWell_,
                                   image_.width() / pixelsPerWell_, pixelsPerWell_);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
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
        if (!at) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(event->globalPosition().toPoint(), owner_->PlateWellTip(at->plate, at->well),
                           this);
    }

private:
    COverviewWindow* owner_;
    QImage image_;
    int pixelsPerWell_ = 1;
};

// The colour legend of the overview's scale, beside both tabs.
class LegendCanvas final : public QWidget {
public:
    explicit LegendCanvas(COverviewWindow* owner) : owner_(owner)
    {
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
    auto* window = new COverviewWindow(workArea, settings, std::move(assay),
                                       roles ? std::move(*roles) : WellRoles{}, path, name);
    workArea->addSubWindow(window);
    window->resize(std::min(kInitialWidth, workArea->viewport()->width()),
                   std::min(kInitialHeight, workArea->viewport()->height()));
    window->show();
    workArea->setActiveSubWindow(window);
    return window;
}

COverviewWindow::COverviewWindow(QMdiArea* workArea, ApplicationSettings& settings, Assay assay,
                                 WellRoles roles, std::string path, const std::string& name)
    : workArea_(workArea),
      settings_(settings),
      assay_(std::move(assay)),
      roles_(std::move(roles)),
      path_(std::move(path)),
      name_(name)
{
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
    plateWellCanvas_ = new PlateWellCanvas(this);
    plateWellScroll->setWidget(plateWellCanvas_);
    plateWellColumn->addWidget(plateWellScroll);
    tabs->addTab(plateWellPage, QStringLiteral("Plate x well"));
    row->addWidget(tabs, 1);
    legend_ = new LegendCanvas(this);
    row->addWidget(legend_, 0, Qt::AlignTop);
    setWidget(body);
    connect(ownRange_, &QCheckBox::toggled, this, [this](bool) { Rebuild(); });
    Rebuild();
}

bool COverviewWindow::ownRange() const
{
    return ownRange_->isChecked();
}

void COverviewWindow::SetOwnRange(bool own)
{
    ownRange_->setChecked(own);
}

void COverviewWindow::Rebuild()
{
    const int across = render::OverviewLayout::AcrossFor(kInitialWidth - 40, assay_.C,
                                                         render::OverviewPixelsPerWell(assay_.R, assay_.C));
    overview_ = render::MakeScreenOverview(assay_, path_, across, ownRange(), settings_.LegendMaximum,
                                           settings_.LegendMinimum);
    // The legend widens for labels of large values.
    legend_->setFixedSize(render::LegendWidth(overview_.maximum, overview_.minimum), render::kLegendHeight);
    canvas_->Resize();
    canvas_->update();
    const int ppw = PlateWellPixelsPerWell(assay_.Wells());
    plateWellCanvas_->SetImage(render::PlateWellImage(assay_, overview_.maximum, overview_.minimum, ppw),
                               ppw);
    legend_->update();
}

render::Picture COverviewWindow::WholePicture() const
{
    if (showsPlateWell())
        return render::PlateWellPicture(plateWellCanvas_->image(), overview_.maximum, overview_.minimum);
    return render::OverviewPicture(overview_.layout, overview_.images, overview_.labels, overview_.maximum,
                                   overview_.minimum);
}

void COverviewWindow::OpenPlate(int p)
{
    if (p < 1 || p > assay_.P)
        return;
    const std::string caption = Format("%s plate %d", name_, p);
    CNewWindow::CreatePlate(workArea_, settings_, render::PlateGridRecord(settings_, assay_, roles_, p),
                            caption);
}

bool COverviewWindow::showsPlateWell() const
{
    return tabs_->currentIndex() == 1;
}

void COverviewWindow::ShowPlateWell(bool show)
{
    tabs_->setCurrentIndex(show ? 1 : 0);
}

QString COverviewWindow::PlateWellTip(int p, int w) const
{
    const double v = assay_.at(p, w);
    const std::string value = std::isnan(v) ? std::string("missing") : Format("%.4f", v);
    return QString::fromStdString(
        Format("plate %d\nwell %s (%d)\n%s", p, WellNameOfNumber(w, assay_.R), w, value));
}

CWellTrendWindow* COverviewWindow::FollowWell(const std::string& well)
{
    int w = 0;
    std::string why;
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
    if (assay_.P < 2) {
        platform::ShowMessage(kTooFewPlates);
        return nullptr;
    }
    // The trends follow the well correction's settings as they are now; a
    // change of them standardises the plates again.
    const TrendSettings now{settings_.UseLogTransform, settings_.RemoveOutliers, settings_.OutlierSigma};
    if (!trends_ || !(trendSettings_ == now)) {
        trends_ = std::make_unique<WellTrends>(assay_, roles_, settings_);
        trendSettings_ = now;
    }
    render::WellTrendPlot plot;
    plot.trend = trends_->Of(w);
    plot.title = render::WellTrendTitle(name_, assay_.R, assay_.C, plot.trend);
    const std::string caption = Format("Well trend: %s well %s", name_, WellNameOfNumber(w, assay_.R));
    return CWellTrendWindow::Create(workArea_, std::move(plot), QString::fromStdString(caption));
}

QWidget* COverviewWindow::canvas() const
{
    return canvas_;
}

QWidget* COverviewWindow::plateWellCanvas() const
{
    return plateWellCanvas_;
}

}  // namespace orvelle::display
