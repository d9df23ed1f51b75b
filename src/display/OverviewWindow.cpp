// The screen overview window.
#include "display/OverviewWindow.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/GridWindow.h"
#include "display/NewWindow.h"
#include "plates/Layout.h"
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
        const OverviewLayout& layout = owner_->overview().layout;
        setFixedSize(static_cast<int>(std::min<long long>(layout.contentWidth(), 1 << 24)),
                     static_cast<int>(std::min<long long>(layout.contentHeight(), 1 << 24)));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect r = event->rect();
        QPainter painter(this);
        painter.translate(0, r.top());
        const ScreenOverview& o = owner_->overview();
        PaintOverview(painter, o.layout, o.images, o.labels, r.top(), width(), r.height());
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

// The whole assay as one image, plates down and well positions across.
class PlateWellCanvas final : public QWidget {
public:
    explicit PlateWellCanvas(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void SetImage(QImage image)
    {
        image_ = std::move(image);
        setFixedSize(image_.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image_, event->rect());
    }

private:
    QImage image_;
};

COverviewWindow* COverviewWindow::Create(QMdiArea* workArea, ApplicationSettings& settings,
                                         const std::string& path, const std::string& name)
{
    Assay assay;
    std::string error;
    if (!ReadAssayForPicture(path, assay, error)) {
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
    auto* tabs = new QTabWidget(body);
    scroll_ = new QScrollArea(tabs);
    scroll_->setBackgroundRole(QPalette::Base);
    canvas_ = new OverviewCanvas(this);
    scroll_->setWidget(canvas_);
    tabs->addTab(scroll_, QStringLiteral("Plates"));
    auto* plateWellScroll = new QScrollArea(tabs);
    plateWellScroll->setBackgroundRole(QPalette::Base);
    plateWellCanvas_ = new PlateWellCanvas(plateWellScroll);
    plateWellScroll->setWidget(plateWellCanvas_);
    tabs->addTab(plateWellScroll, QStringLiteral("Plate x well"));
    column->addWidget(tabs);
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
    const int across =
        OverviewLayout::AcrossFor(kInitialWidth - 40, assay_.C, OverviewPixelsPerWell(assay_.R, assay_.C));
    overview_ = MakeScreenOverview(assay_, path_, across, ownRange(), settings_.LegendMaximum,
                                   settings_.LegendMinimum);
    canvas_->Resize();
    canvas_->update();
    plateWellCanvas_->SetImage(
        PlateWellImage(assay_, overview_.maximum, overview_.minimum, PlateWellPixelsPerWell(assay_.Wells())));
}

Picture COverviewWindow::WholePicture() const
{
    return OverviewPicture(overview_.layout, overview_.images, overview_.labels, overview_.maximum,
                           overview_.minimum);
}

void COverviewWindow::OpenPlate(int p)
{
    if (p < 1 || p > assay_.P)
        return;
    const std::string caption = Format("%s plate %d", name_, p);
    CNewWindow::CreatePlate(workArea_, settings_, PlateGridRecord(settings_, assay_, roles_, p), caption);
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
