// Background evaluation: for every well position, the mean over all plates of
// the well's standardised value, optionally leaving out the plates on which
// the well is an outlier. The result is an R x C matrix written as a .bgr file.
#pragma once

#include "compute/ComputationWindow.h"

namespace orvelle {

class CEvaluateBackground : public ComputationWindow {
public:
    explicit CEvaluateBackground(ComputationContext& context) : ComputationWindow(context) {}

protected:
    int Compute() override;
};

}  // namespace orvelle
