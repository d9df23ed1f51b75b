// Background removal per batch of plates: where the plates of a screen fall
// into consecutive batches whose positional error differs (a change of
// reagent lot, of dispenser or of reader between runs), each batch is freed
// of its own background. Within a batch it is the background removal of
// RemoveBackground with the evaluated background of EvaluateBackground: per
// well position the mean over the batch's plates of the standardised value,
// leaving out the plates on which the well is an outlier; each plate is
// standardised, its batch's background subtracted and the difference
// standardised again. The corrected assay is written to OutputPath.
//
// Inputs: InputPath (the assay, with the layout kept beside it, whose
// non-sample wells the background leaves out).
#pragma once

#include <vector>

#include "compute/ComputationWindow.h"

namespace orvelle {

class CRemoveBatchBackground : public ComputationWindow {
public:
    // `firstPlates` holds the first plate of every batch, in increasing
    // order and starting with 1.
    CRemoveBatchBackground(ComputationContext& context, std::vector<int> firstPlates)
        : ComputationWindow(context), firstPlates_(std::move(firstPlates))
    {
    }

protected:
    int Compute() override;

private:
    std::vector<int> firstPlates_;
};

}  // namespace orvelle
