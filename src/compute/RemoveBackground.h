// Background removal: every plate of an assay is standardised, an evaluated
// or approximated background is subtracted well by well, and the difference
// is standardised again. The corrected assay is written to the file the user
// chose, followed by a report on the residual background: per well the mean
// corrected value without and with its hits, and on how many plates it was a
// low hit. A corrected value is a hit beyond one standard deviation (below
// -1.0 or above 1.0) and a low hit below -1.0.
//
// Inputs: InputPath/InputName (the assay) and BackgroundPath; the result goes
// to OutputPath (OutputName is its file name), as chosen in the save dialog.
#pragma once

#include <optional>
#include <string>

#include "compute/ComputationWindow.h"

namespace orvelle {

// The refusals of the removal command, tested in this order.
inline constexpr const char* kCheckOneAssay = "Check one assay file";
inline constexpr const char* kTooManyAssays =
    "Too many Assay files have been checked\nOnly one Assay file must be checked";
inline constexpr const char* kCheckOneBackground =
    "Check one Evaluated Background\nor Approximated Background file";
inline constexpr const char* kTooManyBackgrounds =
    "Too many Background files have been checked\nOnly one Background file must be checked";

// The message that ends the removal command for `assays` checked assay files
// and `backgrounds` checked background files (evaluated and approximated
// together), or nothing when exactly one of each is checked.
std::optional<std::string> CheckRemovalSelection(int assays, int backgrounds);

// Shown when the plate sizes of the assay and the background differ.
inline constexpr const char* kWrongMatrixParameters = "Wrong Matrix parameters";

class CRemoveBackground : public ComputationWindow {
public:
    explicit CRemoveBackground(ComputationContext& context) : ComputationWindow(context) {}

protected:
    int Compute() override;
};

}  // namespace orvelle
