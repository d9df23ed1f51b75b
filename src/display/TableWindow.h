// The table window: one result file as a table of numbers, one white cell
// per well holding its value with three decimals, beside a header column of
// row numbers and under a header row of column numbers. A column of the
// table is three squares wide.
#pragma once

#include <vector>

#include "display/GridWindow.h"

namespace orvelle::display {

class CTableWindow final : public GridWindow {
    Q_OBJECT

public:
    static constexpr orvelle::display::DisplayKind kKind = orvelle::display::DisplayKind::Table;

    // A new table window of the file in InputPath. Its caption is InputName,
    // or "Sigma level per well for the file: " and InputName once the sigma
    // distribution command has been chosen.
    static CTableWindow* Create(QMdiArea* workArea, orvelle::ApplicationSettings& settings);

private:
    friend class orvelle::display::GridWindow;
    CTableWindow(QMdiArea* workArea, orvelle::ApplicationSettings& settings,
                 orvelle::render::GridRecord record, const QString& caption);
};

}  // namespace orvelle::display
