// The channels of a screen combined well by well: a dual-channel screen
// reads two things in every well (a reporter and the cells' viability, say),
// and what a biologist scores is often the one relative to the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

enum class ChannelCombination {
    Ratio,       // a / b
    Difference,  // a - b
    // a / (b / the median of b over the plate's sample wells): a with the
    // other channel's deviation from its plate's typical well divided out,
    // kept on a's own scale.
    Normalized,
};
// "ratio", "difference", "normalized".
std::string_view ChannelCombinationName(ChannelCombination how);
std::optional<ChannelCombination> ChannelCombinationNamed(std::string_view name);

// The combination of the assays `a` and `b` (two channels of one
// replicate, of one shape) in every well. A well missing in either is
// missing in the result, and so is a quotient by zero and a value beyond
// what an assay holds (kLargestAssayValue); a normalisation by a
// plate whose median of b is zero or missing leaves that plate missing.
// `roles` names the sample wells of the plate medians (every well without a
// layout). False, with a message in `error`, when the shapes differ.
bool CombineChannels(const Assay& a, const Assay& b, const WellRoles& roles, ChannelCombination how,
                     Assay& combined, std::string& error);

}  // namespace orvelle
