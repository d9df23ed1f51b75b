// The table window.
#include "display/TableWindow.h"

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"

using namespace orvelle;
using namespace orvelle::display;

CTableWindow::CTableWindow(QMdiArea* workArea, ApplicationSettings& settings, render::GridRecord record,
                           const QString& caption)
    : GridWindow(render::GridKind::Table, workArea, settings, std::move(record), caption)
{
}

CTableWindow* CTableWindow::Create(QMdiArea* workArea, ApplicationSettings& settings)
{
    // The caption is settled when the window is made; a later change of TableCaptionKind does not
    // rename windows already open.
    const std::string caption = settings.TableCaptionKind == kSigmaTableCaption
                                    ? Format("Sigma level per well for the file: %s", settings.InputName)
                                    : settings.InputName;
    // The path and the caption's name come from the Input settings, so both must be set before the
    // call.
    return CreateWindow<CTableWindow>(workArea, settings, settings.InputPath, caption);
}
