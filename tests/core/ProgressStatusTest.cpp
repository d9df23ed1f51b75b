// What a progress bar says of a run: the step, and the time left where the
// pace so far lets it be estimated.
#include <gtest/gtest.h>

#include "core/Reporting.h"

namespace orvelle {
namespace {

TEST(ProgressStatus, TellsTheStepAndTheTimeLeftWhereItCanBeEstimated)
{
    struct Case {
        long long steps;
        int maximum;
        double elapsed;
        const char* status;
    } cases[] = {
        {0, 5, 3.0, "starting"},
        {1, 5, 0.2, "step 1 of 5"},  // too early to tell
        {2, 5, 4.0, "step 2 of 5, about 6 s left"},
        {1, 20, 2.0, "step 1 of 20, about 38 s left"},
        {1, 50, 2.0, "step 1 of 50, about 2 min left"},  // 98 s
        {1, 50, 0.99, "step 1 of 50"},
        {10, 50, 30.0, "step 10 of 50, about 2 min left"},
        {49, 50, 4.9, "step 49 of 50, about 1 s left"},
        {99, 100, 1.0, "step 99 of 100, about 1 s left"},  // under a second still says 1 s
        {5, 5, 9.0, "step 5 of 5"},                        // the last step: nothing left to estimate
        {7, 5, 9.0, "step 7"},                             // the bar started over: the end is not known
        {3, 0, 9.0, "step 3"},
        {3, 1000, 3.0, "step 3 of 1000, about 17 min left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressStatus(c.steps, c.maximum, c.elapsed), c.status)
            << c.steps << " of " << c.maximum << " after " << c.elapsed << " s";
}

}  // namespace
}  // namespace orvelle
