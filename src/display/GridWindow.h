// What the matrix window and the table window share: the window record, the
// reading of the file, creation and placement in the work area, size to
// content, the scroll state and scrolling, the tooltip, activation and
// closing. The two differ only in their column width and what they paint.
#pragma once

#include <string>
#include <vector>

#include "core/Grid.h"
#include "display/DisplayWindow.h"
#include "render/DisplayGeometry.h"
#include "render/Painting.h"

namespace orvelle::display {

class GridWindow : public DisplayWindow {
    Q_OBJECT

public:
    const render::GridRecord& record() const { return record_; }
    render::GridKind gridKind() const { return kind_; }
    render::MatrixLayout Layout() const;

    // Resizes and places the window for the current square size, then
    // recomputes the scroll state and repaints.
    void SizeToContent();
    // Visible rows and columns and the scroll ranges for the current client
    // size; scrolls back to the first row and column.
    void RecomputeScrollState();
    // Maximizes the window in the work area and fits the square size to it.
    void FitInFullScreen();

    void ZoomIn(int step);
    void ZoomOut(int step);
    // The values of the "Current Window Properties" dialog.
    void SetProperties(int squareSize, float maximum, float minimum);
    void ReadProperties(int& squareSize, float& maximum, float& minimum) const;

    void Activate() override;
    render::Picture WholePicture() const override;

    // What the one tooltip tool holds for a client point: the well's square
    // and "%f     %dx%d" with its value, column and row, or nothing.
    TipTool TipAt(QPoint point) const;

protected:
    GridWindow(render::GridKind kind, QMdiArea* workArea, ApplicationSettings& settings,
               render::GridRecord record, const QString& caption);

    // The steps of creation shared by both kinds: the record is initialised
    // from the settings with the file path given, the file is read, the
    // window is made in the work area at its creation rectangle (without a
    // work area there is none), listed, activated, brought to the top,
    // fitted or sized to content, and the count of its kind increases.
    // Nothing when the file is refused or no window can be made; the user
    // has then been told why.
    template <class Window>
    static Window* CreateWindow(QMdiArea* workArea, ApplicationSettings& settings, const std::string& path,
                                const std::string& caption);
    // The same steps for a record already made (a plate of an assay).
    template <class Window>
    static Window* CreateWindowOf(QMdiArea* workArea, ApplicationSettings& settings,
                                  render::GridRecord record, const std::string& caption);

    // The grid of the window's kind: coloured squares or cells of numbers.
    void PaintClient(QPainter& painter) override;
    void ClientMouseMoved(QPoint point) override;
    void ClientResized() override;
    int ScrollPosition(Qt::Orientation orientation, render::ScrollAction action, int position) override;
    void ScrolledTo(Qt::Orientation orientation, int position) override;

    render::GridRecord record_;

private:
    static bool PrepareRecord(ApplicationSettings& settings, const std::string& path,
                              render::GridRecord& record);
    void Finish();

    render::GridKind kind_;
    bool recomputing_ = false;
};

// The work area's client size (the size of its viewport).
QSize WorkAreaSize(const QMdiArea* workArea);

// Shows kCannotCreateWindow: a display window cannot be made in the work area.
void ShowCannotCreate();

template <class Window>
Window* GridWindow::CreateWindow(QMdiArea* workArea, ApplicationSettings& settings, const std::string& path,
                                 const std::string& caption)
{
    render::GridRecord record;
    if (!PrepareRecord(settings, path, record))
        return nullptr;
    return CreateWindowOf<Window>(workArea, settings, std::move(record), caption);
}

template <class Window>
Window* GridWindow::CreateWindowOf(QMdiArea* workArea, ApplicationSettings& settings,
                                   render::GridRecord record, const std::string& caption)
{
    if (workArea == nullptr) {
        ShowCannotCreate();
        return nullptr;
    }
    auto* window = new Window(workArea, settings, std::move(record), QString::fromStdString(caption));
    window->Finish();
    return window;
}

}  // namespace orvelle::display
