// Which of the advisor's corrections the screen report shows, and why.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quality/QualityComputations.h"
#include "render/Report.h"

namespace orvelle::testing {
namespace {

Advice Judged(int chosen, bool wellCorrection)
{
    Advice advice;
    for (const auto& [name, available] : {std::pair<const char*, bool>{"none", true},
                                          {"bscore", true},
                                          {"well-correction", wellCorrection}}) {
        AdvisedMethod method;
        method.name = name;
        method.available = available;
        advice.methods.push_back(method);
    }
    advice.chosen = chosen;
    advice.reason = chosen >= 0 ? "it leaves no bias" : "no correction could be judged";
    // As the advisor says it of a screen without scattered negative controls.
    advice.notOffered = "control-surface was not offered: it needs negative controls on 3 rows and 3 columns";
    return advice;
}

TEST(ReportCorrection, TheAdvisedOneOrTheNamedOneIsShownWhenItCouldBeRun)
{
    struct Case {
        const char* asked;
        int chosen;           // by the advisor
        bool wellCorrection;  // whether it could be run
        int shown;
        const char* text;  // in `why`, or in `error` when nothing is shown
    };
    const Case cases[] = {
        {"advised", 1, true, 1, "the correction advisor's recommendation, because it leaves no bias"},
        {"", 1, true, 1, "the correction advisor's recommendation"},
        // No recommendation: the well correction, as the report always showed.
        {"advised", -1, true, 2,
         "the correction advisor gives no recommendation (no correction could be judged), so the well "
         "correction is shown"},
        {"advised", -1, false, -1, "The correction well-correction cannot be run on run.mtr"},
        {"bscore", 2, true, 1, "named for this report"},
        {"none", 1, true, 0, "named for this report"},
        {"well-correction", 1, false, -1, "The correction well-correction cannot be run on run.mtr"},
        {"median", 1, true, -1, "The report knows no correction 'median'."},
        // A correction the advisor did not offer is refused with its reason.
        {"control-surface", 1, true, -1,
         "control-surface was not offered: it needs negative controls on 3 rows and 3 columns, so the report "
         "cannot show it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asked) + ", advised " + std::to_string(c.chosen));
        std::string why, error;
        const int shown =
            render::ShownCorrection(Judged(c.chosen, c.wellCorrection), c.asked, "run.mtr", why, error);
        EXPECT_EQ(shown, c.shown);
        EXPECT_NE((shown < 0 ? error : why).find(c.text), std::string::npos) << why << error;
    }
}

}  // namespace
}  // namespace orvelle::testing
