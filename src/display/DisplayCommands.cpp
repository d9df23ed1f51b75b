// The display commands of the main frame.
#include "display/DisplayCommands.h"

#include <QMdiArea>
#include <QPixmap>

#include "core/ApplicationSettings.h"
#include "display/CurrentHistogram.h"
#include "display/CurrentWindow.h"
#include "display/DisplayWindows.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/Properties.h"
#include "display/TableWindow.h"
#include "display/Zoom.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace orvelle::display {

// Opens display windows and runs the frame's commands on the active ones. To open a window, the
// file's path and name go into the settings record, which is then handed to the window class's
// Create. Copying, zooming and the dialogs for active windows instead ask DisplayWindows::Of for
// the work area's record, so they act on whatever is active at that moment.
CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings, const DisplayFile& file)
{
    settings.OutputPath = file.path;
    settings.OutputName = file.name;
    return OpenMatrixWindow(workArea, settings);
}

CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings)
{
    // A null work area skips only the restoring; Create is still called with it.
    if (workArea != nullptr)
        CNewWindow::RestoreAll(workArea);
    return CNewWindow::Create(workArea, settings);
}

void ShowHistograms(QMdiArea* workArea, ApplicationSettings& settings, const std::vector<DisplayFile>& files)
{
    for (const DisplayFile& file : files) {
        // The record keeps the last file's path and name after the loop, even when that file was
        // refused.
        settings.InputPath = file.path;
        settings.InputName = file.name;
        // Any outcome other than Refused goes on to the row histogram.
        CHistogram::Made made = CHistogram::Made::Window;
        CHistogram::Create(workArea, settings, 0, &made);
        // A refused file has been reported once; its row histogram would only
        // repeat the message.
        if (made == CHistogram::Made::Refused)
            continue;
        CHistogram::Create(workArea, settings, 1);
    }
}

void ShowTables(QMdiArea* workArea, ApplicationSettings& settings, const std::vector<DisplayFile>& files)
{
    for (const DisplayFile& file : files) {
        settings.InputPath = file.path;
        settings.InputName = file.name;
        CTableWindow::Create(workArea, settings);
    }
}

QImage CopyWindowPicture(QMdiArea* workArea, PictureOf which, bool wholeWindow)
{
    const DisplayWindows& windows = DisplayWindows::Of(workArea);
    DisplayWindow* window = nullptr;
    if (which == PictureOf::Histogram)
        window = windows.ActiveHistogramWindow;
    else
        window = windows.ActiveMatrixWindow;
    if (window == nullptr) {
        platform::ShowMessage(which == PictureOf::Histogram ? kNoHistogramWindowOpen : kNoMatrixWindowOpen);
        return {};
    }
    const QImage image = WindowPicture(*window, wholeWindow);
    platform::CopyImageToClipboard(image);
    return image;
}

QImage WindowPicture(const DisplayWindow& window, bool wholeWindow)
{
    // grab() is not const, hence the cast; the window is only rendered. The scroll bars are
    // siblings of the canvas, so the client picture leaves them out.
    QWidget* source = wholeWindow ? const_cast<DisplayWindow*>(&window) : window.client();
    return source->grab().toImage();
}

void ZoomIn(QMdiArea* workArea, ApplicationSettings& settings)
{
    const DisplayWindows& windows = DisplayWindows::Of(workArea);
    // Every kind other than 1 falls through to the matrix branch, so after a table window was
    // activated the matrix window zooms even if a histogram is open.
    if (windows.ActiveDisplayKind == 1) {
        if (CHistogram* window = windows.ActiveHistogramWindow)
            window->ZoomIn(settings.HistogramWidthStep, settings.HistogramHeightStep);
        else
            platform::ShowMessage(kNoHistogramWindowOpen);
        return;
    }
    if (CNewWindow* window = windows.ActiveMatrixWindow)
        window->ZoomIn(settings.MatrixZoomStep);
    else
        platform::ShowMessage(kNoMatrixWindowOpen);
}

void ZoomOut(QMdiArea* workArea, ApplicationSettings& settings)
{
    const DisplayWindows& windows = DisplayWindows::Of(workArea);
    // The same choice and the same steps as in ZoomIn.
    if (windows.ActiveDisplayKind == 1) {
        if (CHistogram* window = windows.ActiveHistogramWindow)
            window->ZoomOut(settings.HistogramWidthStep, settings.HistogramHeightStep);
        else
            platform::ShowMessage(kNoHistogramWindowOpen);
        return;
    }
    if (CNewWindow* window = windows.ActiveMatrixWindow)
        window->ZoomOut(settings.MatrixZoomStep);
    else
        platform::ShowMessage(kNoMatrixWindowOpen);
}

void ForgetAllDisplayWindows(QMdiArea* workArea)
{
    // The active pointers stay set; each window clears its own in Unlist, which then finds itself
    // unlisted and activates no other.
    DisplayWindows::Of(workArea).ForgetAll();
}

void InitialMatrixProperties(ApplicationSettings& settings, QWidget* parent)
{
    CProperties dialog(settings, parent);
    dialog.exec();
}

void ZoomProperties(ApplicationSettings& settings, QWidget* parent)
{
    CZoom dialog(settings, parent);
    dialog.exec();
}

void ActiveMatrixProperties(QMdiArea* workArea, QWidget* parent)
{
    // The dialog holds this pointer until exec returns, so the window has to live that long.
    CCurrentWindow dialog(DisplayWindows::Of(workArea).ActiveMatrixWindow, parent);
    dialog.exec();
}

void ActiveHistogramProperties(QMdiArea* workArea, QWidget* parent)
{
    {
        // The block destroys the dialog before the window is laid out.
        CCurrentHistogram dialog(DisplayWindows::Of(workArea).ActiveHistogramWindow, parent);
        dialog.exec();
    }
    // Looked up again because the active window may have changed while exec ran its event loop.
    // The result of exec is not checked, so the layout also follows a cancelled dialog.
    if (CHistogram* window = DisplayWindows::Of(workArea).ActiveHistogramWindow)
        window->Layout();
}

}  // namespace orvelle::display
