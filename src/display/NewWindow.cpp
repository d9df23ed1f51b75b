// The matrix display window.
#include "display/NewWindow.h"

#include <algorithm>

#include "core/ApplicationSettings.h"

using namespace orvelle;
using namespace orvelle::display;

// Supplies the matrix kind to the shared grid window and makes such windows either from the output
// file named in the settings or from a finished record.
CNewWindow::CNewWindow(QMdiArea* workArea, ApplicationSettings& settings, render::GridRecord record,
                       const QString& caption)
    : GridWindow(render::GridKind::Matrix, workArea, settings, std::move(record), caption)
{
}

CNewWindow* CNewWindow::Create(QMdiArea* workArea, ApplicationSettings& settings)
{
    return CreateWindow<CNewWindow>(workArea, settings, settings.OutputPath, settings.OutputName);
}

CNewWindow* CNewWindow::CreatePlate(QMdiArea* workArea, ApplicationSettings& settings,
                                    render::GridRecord record, const std::string& caption)
{
    return CreateWindowOf<CNewWindow>(workArea, settings, std::move(record), caption);
}

void CNewWindow::RestoreAll(QMdiArea* workArea)
{
    // OpenWindows returns a separate vector, so a change in the order of the work area's list
    // while windows are restored cannot disturb this loop.
    for (CNewWindow* window : OpenWindows<CNewWindow>(workArea))
        window->showNormal();
}
