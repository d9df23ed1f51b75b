// The role of every well of an assay: sample, control or left empty.
//
// A plate layout says which wells hold samples and which hold negative or
// positive controls, stay empty or serve another purpose. Computations that
// model the background of the samples leave every non-sample well out, and
// plate quality figures are computed from the controls. This is the form the
// computations see, whatever file the layout came from: one role per well of
// every plate, in the assay's own order (plate after plate, wells down the
// columns within a plate).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvelle {

enum class WellRole : unsigned char { Sample, Negative, Positive, Empty, Other };

struct WellRoles {
    int P = 0;
    int R = 0;
    int C = 0;
    // Well w of plate p at (p - 1) * R * C + (w - 1). Empty when the assay has
    // no layout: every well is then a sample.
    std::vector<WellRole> roles;

    bool empty() const { return roles.empty(); }
    WellRole at(int p, int w) const
    {
        return roles.empty() ? WellRole::Sample
                             : roles[size_t(p - 1) * size_t(R) * size_t(C) + size_t(w - 1)];
    }
    bool IsSample(int p, int w) const { return at(p, w) == WellRole::Sample; }
    bool Has(WellRole role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }
};

}  // namespace orvelle
