// Runs the correction advisor on a generated assay, as the advisor tests
// need it: written into a test's folder, no layout, no log transformation,
// hits below the plates' means.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/SyntheticAssay.h"
#include "quality/QualityComputations.h"
#include "support/Recording.h"

namespace orvelle::testing {

// The advice on `assay`, written as `name` in `dir`; the run must succeed.
// The warnings it gave go to `warnings` when one is given.
inline Advice AdviseOn(TempDir& dir, const Assay& assay, const char* name,
                       std::vector<std::string>* warnings = nullptr)
{
    const std::string path = dir.Write(name, SyntheticAssayText(assay));
    ApplicationSettings settings = StartupSettings(dir.path().string());
    settings.UseLogTransform = 0;
    settings.InputPath = path;
    settings.InputName = name;
    RecordingMessages messages;
    RecordingProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, {}, {3.0, HitSide::Low});
    EXPECT_EQ(advisor.Run(), 1) << (messages.all.empty() ? "" : messages.all.front());
    if (warnings != nullptr)
        *warnings = messages.warnings;
    return advisor.Result();
}

}  // namespace orvelle::testing
