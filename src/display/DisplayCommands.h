// The commands of the main frame that act on display windows, and the
// launchers that open them. The main frame calls these; each takes the work
// area (the parent of every display window) and the settings record.
#pragma once

#include <QImage>

#include <string>
#include <vector>

class QMdiArea;
class QWidget;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class CNewWindow;

// The warnings of a command that needs an active matrix or histogram window
// when there is none.
inline constexpr const char* kNoMatrixWindowOpen = "No Matrix Window Open";
inline constexpr const char* kNoHistogramWindowOpen = "No Histogram Window Open";

// A checked result file of the tree: its full path and its name as listed.
struct DisplayFile {
    std::string path;
    std::string name;
};

// Double click on a result file in the tree, once the main frame has found
// its node and seen that it is not an assay: OutputPath and OutputName take
// the file, every open matrix window returns to its normal size, and a new
// matrix window shows the file. Nothing (after a message) when the file is
// refused or no window can be made.
CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings, const DisplayFile& file);
// The same for the file already in OutputPath and OutputName.
CNewWindow* OpenMatrixWindow(QMdiArea* workArea, ApplicationSettings& settings);

// "Show &Histogram" (32793): the checked files of the four result categories
// in tree order; for each, InputPath and InputName take the file and a column
// histogram and then a row histogram open. No file: nothing happens.
void ShowHistograms(QMdiArea* workArea, ApplicationSettings& settings, const std::vector<DisplayFile>& files);
// "Show &Table" (32804): one table window per file, in the same way.
void ShowTables(QMdiArea* workArea, ApplicationSettings& settings, const std::vector<DisplayFile>& files);

enum class PictureOf { Matrix, Histogram };

class DisplayWindow;

// The picture of a display window: the whole window with its caption and
// frame, or its client area.
QImage WindowPicture(const DisplayWindow& window, bool wholeWindow);

// "&Copy Picture to Clipboard" (32779: Matrix, client area),
// "Copy Picture &Window to Clipboard" (32780: Matrix, whole window),
// "Copy &Histogram to Clipboard" (32795: Histogram, client area),
// "Copy H&istogram Window to Clipboard" (32796: Histogram, whole window).
// Puts the picture of the work area's active matrix or histogram window on
// the clipboard
// and returns it; without that window it shows "No Matrix Window Open" or
// "No Histogram Window Open" and returns a null image.
QImage CopyWindowPicture(QMdiArea* workArea, PictureOf which, bool wholeWindow);

// Zoom In (32786) and Zoom Out (32787): the active matrix window by
// MatrixZoomStep after a matrix or table window was activated last, the
// active histogram window by HistogramWidthStep and HistogramHeightStep after
// a histogram window; "No Matrix Window Open" or "No Histogram Window Open"
// when that window is missing.
void ZoomIn(QMdiArea* workArea, ApplicationSettings& settings);
void ZoomOut(QMdiArea* workArea, ApplicationSettings& settings);

// Empties the lists of open matrix, histogram and table windows of the work
// area without closing anything: the main frame calls it first when it
// closes, so that the windows being destroyed activate none of the others.
void ForgetAllDisplayWindows(QMdiArea* workArea);

// "&Initial Matrix &Properties" (32775): the "Properties" dialog.
void InitialMatrixProperties(ApplicationSettings& settings, QWidget* parent);
// "Zoom &Properties" (32790): the "Zoom" dialog.
void ZoomProperties(ApplicationSettings& settings, QWidget* parent);
// "Active &Matrix Properties" (32791): "Current Window Properties".
void ActiveMatrixProperties(QMdiArea* workArea, QWidget* parent);
// "Active &Histogram Properties" (32794): "Current Histogram Properties";
// after it has closed, however, the active histogram window is laid out again.
void ActiveHistogramProperties(QMdiArea* workArea, QWidget* parent);

}  // namespace orvelle::display
