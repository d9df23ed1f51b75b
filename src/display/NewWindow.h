// The matrix display window: one result file (.bgr, .apr, .hit, .sgm) as a
// grid of squares coloured from blue through white to red, one square per
// well, with the row and column numbers around it.
#pragma once

#include <string>
#include <vector>

#include "display/GridWindow.h"

namespace orvelle::display {

class CNewWindow final : public GridWindow {
    Q_OBJECT

public:
    static constexpr orvelle::display::DisplayKind kKind = orvelle::display::DisplayKind::Matrix;

    // A new matrix window of the file in OutputPath, captioned with
    // OutputName. Nothing when the file is refused or the window cannot be
    // made (the user has been told).
    static CNewWindow* Create(QMdiArea* workArea, orvelle::ApplicationSettings& settings);
    // A new matrix window of a plate already read (from the screen overview).
    static CNewWindow* CreatePlate(QMdiArea* workArea, orvelle::ApplicationSettings& settings,
                                   orvelle::render::GridRecord record, const std::string& caption);

    // Returns every open matrix window of the work area to its normal size
    // and place.
    static void RestoreAll(QMdiArea* workArea);

private:
    friend class orvelle::display::GridWindow;
    CNewWindow(QMdiArea* workArea, orvelle::ApplicationSettings& settings, orvelle::render::GridRecord record,
               const QString& caption);
};

}  // namespace orvelle::display
