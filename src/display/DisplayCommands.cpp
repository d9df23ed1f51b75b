// The display commands of the main frame.
#include "display/DisplayCommands.h"

#include <QMdiArea>
#include <QPixmap>

#include "core/ApplicationSettings.h"
#include "display/CurrentHistogram.h"
#include "display/CurrentWindow.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/Properties.h"
#include "display/TableWindow.h"
#include "display/Zoom.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace orvelle::display {

// Carries out the display commands of the main frame on windows found through the settings record.
// The launchers write a file's path and name into that record before they call a window class's
// Create, which gets the record and no separate file. Copy and zoom use the active window pointers
// and show a message when the one they need is null. The property commands run a dialog until it
// closes.
CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings, const DisplayFile& file)
{
    settings.OutputPath = file.path;
    settings.OutputName = file.name;
    return OpenMatrixWindow(workArea, settings);
}

// The open matrix windows are restored before the new one is made. Without a work area that step
// is skipped, but Create still runs.
CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings)
{
    if (workArea != nullptr)
        CNewWindow::RestoreAll(workArea);
    return CNewWindow::Create(workArea, settings);
}

// Each file overwrites the input fields of the one before. A refused file loses only its own row
// histogram; the loop goes on with the next file.
void ShowHistograms(QMdiArea* workArea, ApplicationSettings& settings, const std::vector<DisplayFile>& files)
{
    for (const DisplayFile& file : files) {
        settings.InputPath = file.path;
        settings.InputName = file.name;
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

QImage CopyWindowPicture(ApplicationSettings& settings, PictureOf which, bool wholeWindow)
{
    DisplayWindow* window = nullptr;
    if (which == PictureOf::Histogram)
        window = settings.ActiveHistogramWindow;
    else
        window = settings.ActiveMatrixWindow;
    // Checked before the grab, so a missing window leaves the clipboard as it was.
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
    // grab() is not const, hence the cast. It renders the widget itself, so parts covered by other
    // windows still appear in the picture.
    QWidget* source = wholeWindow ? const_cast<DisplayWindow*>(&window) : window.client();
    return source->grab().toImage();
}

void ZoomIn(ApplicationSettings& settings)
{
    // Kind 1 means the histogram window; other values go on to the matrix window. A missing
    // histogram window ends in the message, and no matrix is zoomed in its place.
    if (settings.ActiveDisplayKind == 1) {
        if (CHistogram* window = settings.ActiveHistogramWindow)
            window->ZoomIn(settings.HistogramWidthStep, settings.HistogramHeightStep);
        else
            platform::ShowMessage(kNoHistogramWindowOpen);
        return;
    }
    if (CNewWindow* window = settings.ActiveMatrixWindow)
        window->ZoomIn(settings.MatrixZoomStep);
    else
        platform::ShowMessage(kNoMatrixWindowOpen);
}

// Picks its target as ZoomIn does and passes the same steps; the direction lies in the window
// method called.
void ZoomOut(ApplicationSettings& settings)
{
    if (settings.ActiveDisplayKind == 1) {
        if (CHistogram* window = settings.ActiveHistogramWindow)
            window->ZoomOut(settings.HistogramWidthStep, settings.HistogramHeightStep);
        else
            platform::ShowMessage(kNoHistogramWindowOpen);
        return;
    }
    if (CNewWindow* window = settings.ActiveMatrixWindow)
        window->ZoomOut(settings.MatrixZoomStep);
    else
        platform::ShowMessage(kNoMatrixWindowOpen);
}

void ForgetAllDisplayWindows(QMdiArea* workArea)
{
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

void ActiveMatrixProperties(ApplicationSettings& settings, QWidget* parent)
{
    CCurrentWindow dialog(settings, parent);
    dialog.exec();
}

void ActiveHistogramProperties(ApplicationSettings& settings, QWidget* parent)
{
    {
        // The inner block destroys the dialog before the layout below. The result of exec() is not
        // looked at, so a dismissed dialog leads to a new layout too.
        CCurrentHistogram dialog(settings, parent);
        dialog.exec();
    }
    if (CHistogram* window = settings.ActiveHistogramWindow)
        window->Layout();
}

}  // namespace orvelle::display
