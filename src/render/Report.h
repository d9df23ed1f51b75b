// The screen report: one self-contained HTML file that a colleague opens in
// any browser. Headed by the screen's description when the import kept one
// beside the assay, and dated in UTC, it opens with a caution where the evidence is
// thin (few plates, no controls, the advisor's warnings) and holds the screen
// summary (plates, wells, plate format, missing wells, the layout's
// controls), for a screen of replicates their agreement over the screen and
// plate by plate with their scatter picture (the page then shows the summary
// of the replicates, ReportReplicates.h), the correction advisor's table and
// recommendation, the screen
// overview before and after the correction shown (the advisor's
// recommendation or one the user names), the systematic-error tests of both,
// the plate quality when the layout has controls, the hits of the corrected
// screen ranked by score with their well names and the wells' annotation
// (the 500 strongest in a table, every one in a CSV inside the page), and
// the orvelle-batch commands and settings that
// reproduce every part. Every table is an HTML table of one style with its
// numbers rounded for reading; the files the commands write keep every
// digit. The pictures and the CSV are inline data; the page loads nothing
// else.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "compute/ComputationWindow.h"

namespace orvelle {
struct Advice;
struct ApplicationSettings;
class Messages;
}  // namespace orvelle

namespace orvelle::render {

struct ReportRequest {
    std::string assay;
    std::string layout;  // a layout file for the assay; empty: the one beside it, if any
    std::string output;  // the HTML file
    // The correction shown after the raw screen: one of the advisor's methods
    // (AdvisedMethodNames) or kAdvisedCorrection (also when empty).
    std::string correction;
    // A screen (.screen) of several replicates, instead of `assay`: the page
    // shows the summary of its replicates (`summary`, the mean when empty)
    // of `channel` (which a screen of several channels needs, 0 otherwise),
    // or of channel 2 combined with channel 1 in every replicate when
    // `combine` names a combination, and the replicates' agreement.
    std::string screen;
    int channel = 0;
    std::string summary;
    std::string combine;
};

// The report's default correction: the one the advisor recommends.
inline constexpr const char* kAdvisedCorrection = "advised";

// The threshold of the report's hit list, in standard deviations of the
// corrected plate.
inline constexpr float kReportHitSigma = 3.0f;

// The advisor's row that the report shows for the correction `asked`: the
// method of that name, or for kAdvisedCorrection (or nothing) the
// recommended one and, when there is none, the well correction; `why` says
// why it is shown. -1, with the reason in `error`, when the advisor judged no
// method of that name or could not run it on the assay.
int ShownCorrection(const Advice& advice, const std::string& asked, const std::string& assayName,
                    std::string& why, std::string& error);

// Reads the assay once and runs the correction advisor and the hit selection
// on its values in memory: the advisor writes no corrected assay, and the
// correction shown is kept from it. What the computations still read from
// files (the assay's header, its plate list and layout, the evaluated
// background) lies in a directory of the report's own, a link to the assay
// and copies of the rest, removed afterwards. The report is written through
// the result writer.
// Needs a QGuiApplication for the pictures. False, with the reason in
// `error`, when the assay or the layout is refused, a computation fails or
// the correction asked for cannot be run on the assay (the computations'
// warnings go to `messages`), or the report cannot be written.
// `step`, when given, is called after each of the report's four parts (the
// copies, the advisor, the parts of the page, the page written).
bool WriteScreenReport(const ApplicationSettings& settings, const ReportRequest& request, Messages& messages,
                       std::string& error, const std::function<void()>& step = {});

// The report as a computation, so that the main window runs it as it runs
// the others: on its worker thread, the windows alive, with a progress
// window of the report's four parts. A report that cannot be made is shown
// as a warning; nothing is written then.
class CScreenReport : public ComputationWindow {
public:
    static constexpr int kParts = 4;
    CScreenReport(ComputationContext& context, ReportRequest request)
        : ComputationWindow(context, kParts), request_(std::move(request))
    {
    }

protected:
    int Compute() override;

private:
    ReportRequest request_;
};

}  // namespace orvelle::render
