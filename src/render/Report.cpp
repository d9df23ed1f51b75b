// The one-file HTML report of a screen.
#include "render/Report.h"

#include <QByteArray>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "compute/SelectHits.h"
#include "core/ApplicationSettings.h"
#include "core/Reporting.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "io/WellRoles.h"
#include "plates/Annotation.h"
#include "plates/Description.h"
#include "plates/Export.h"
#include "plates/Import.h"
#include "plates/ScreenFile.h"
#include "quality/Normalization.h"
#include "quality/PlateQuality.h"
#include "quality/QualityComputations.h"
#include "quality/SystematicError.h"
#include "render/FilePictures.h"
#include "render/ReportHits.h"
#include "render/ReportReplicates.h"
#include "render/ReportSections.h"

namespace orvelle::render {

namespace {

constexpr const char* kNoWorkDirectory =
    "No directory for the report's computations can be made in the temporary directory %s: %s.";

// Whether a file is at `path`, for the files a report copies when they are
// there. Only "there is none" is an answer: a path that cannot be looked at
// (a loop of links, a folder that may not be searched) is an error naming it.
bool FilePresent(const std::string& path, bool& present, std::string& error)
{
    struct stat info {};
    present = ::stat(path.c_str(), &info) == 0;
    if (present || errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
        return true;
    error = Format("The file %s cannot be read: %s.", path, std::strerror(errno));
    return false;
}

// The report's own directory for the copies and the computations' results,
// removed with everything in it when the report is done.
class WorkDirectory {
public:
    // Made in the temporary directory (TMPDIR, else /tmp); when it cannot
    // be, `error` says which directory and why.
    explicit WorkDirectory(std::string& error)
    {
        std::error_code failure;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
        if (failure) {
            const char* named = std::getenv("TMPDIR");
            error = Format(kNoWorkDirectory, named != nullptr && *named != '\0' ? named : "/tmp",
                           failure.message());
            return;
        }
        std::string pattern = (temporary / "orvelle-report-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            // An interrupted report removes it too.
            slot_ = RememberWorkFolder(path_);
        } else {
            error = Format(kNoWorkDirectory, temporary.string(), std::strerror(errno));
        }
    }
    ~WorkDirectory()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
        ForgetWorkFolder(slot_);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;
    bool made() const { return !path_.empty(); }
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int slot_ = -1;
};

// An existing target is overwritten. The error text is touched on failure alone, so an earlier
// message survives a successful copy.
bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code failure;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failure);
    if (failure)
        error = Format("The file %s cannot be copied for the report: %s.", from, failure.message());
    return !failure;
}

// The assay as the report's computations read it: a link to it where the
// system allows one, else a copy.
bool LinkOrCopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::absolute(from, failure);
    if (!failure)
        std::filesystem::create_symlink(target, to, failure);
    return !failure || CopyFile(from, to, error);
}

// Collects the warnings of the computations to pass them on once the report
// knows it has failed.
class CollectedMessages final : public Messages {
public:
    void Warning(std::string_view text) override { warnings.push_back({{}, std::string(text), {}, false}); }
    void FileWarning(std::string_view file, std::string_view text, std::string_view cause) override
    {
        warnings.push_back({std::string(file), std::string(text), std::string(cause), true});
    }
    void Information(std::string_view) override {}
    struct Collected {
        std::string file, text, cause;
        bool aboutFile;
    };
    std::vector<Collected> warnings;
};

void PassOnWarnings(const CollectedMessages& collected, Messages& messages)
{
    for (const CollectedMessages::Collected& warning : collected.warnings)
        if (warning.aboutFile)
            messages.FileWarning(warning.file, warning.text, warning.cause);
        else
            messages.Warning(warning.text);
}

// A computation has succeeded when Run() returns 1; any other value is a failure. Warnings go to
// the user on failure only. The advisor and the hit selection share one collection, so a failed
// hit selection also passes on what the advisor warned of.
bool RunComputation(ComputationWindow& computation, CollectedMessages& collected, Messages& messages,
                    const char* what, std::string& error)
{
    if (computation.Run() == 1)
        return true;
    PassOnWarnings(collected, messages);
    error = Format("The %s for the report failed.", what);
    return false;
}

// The advisor's row of a method; -1 when it judged none of that name.
int MethodIndex(const Advice& advice, std::string_view name)
{
    for (size_t i = 0; i < advice.methods.size(); ++i)
        if (advice.methods[i].name == name)
            return static_cast<int>(i);
    return -1;
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;max-width:1300px}"
    "table.data{border-collapse:collapse;margin:8px 0}"
    "table.data td,table.data th{border:1px solid #bbb;padding:2px 8px;text-align:right}"
    "table.data th{background:#eee}table.data td:first-child,table.data th:first-child{text-align:left}"
    "pre{background:#f4f4f4;padding:8px;overflow-x:auto}img{display:block;margin:8px 0}"
    ".caution{border-left:4px solid #c80;background:#fff6e0;padding:4px 12px}";

}  // namespace

int ShownCorrection(const Advice& advice, const std::string& asked, const std::string& assayName,
                    std::string& why, std::string& error)
{
    int shown = -1;
    if (asked.empty() || asked == kAdvisedCorrection) {
        shown = advice.chosen;
        if (shown >= 0) {
            why = "the correction advisor's recommendation, because " + advice.reason;
        } else {
            shown = MethodIndex(advice, kWellCorrectionMethod);
            why = "the correction advisor gives no recommendation (" + advice.reason
                  + "), so the well correction is shown";
        }
    } else {
        shown = MethodIndex(advice, asked);
        if (shown < 0 && asked == kControlSurfaceMethod && !advice.notOffered.empty()) {
            error = advice.notOffered + ", so the report cannot show it.";
            return -1;
        }
        if (shown < 0) {
            error = Format("The report knows no correction '%s'.", asked);
            return -1;
        }
        why = "named for this report";
    }
    if (shown < 0 || !advice.methods[size_t(shown)].available) {
        error = Format("The correction %s cannot be run on %s, so the report cannot show it.",
                       shown < 0 ? kWellCorrectionMethod : advice.methods[size_t(shown)].name, assayName);
        return -1;
    }
    return shown;
}

bool WriteScreenReport(const ApplicationSettings& given, const ReportRequest& asked, Messages& messages,
                       std::string& error, const std::function<void()>& step)
{
    ReportRequest request = asked;
    const auto stepped = [&step] {
        if (step)
            step();
    };
    // The report reads the assay with its plate list and its layout (the
    // one beside it or the one named).
    InputFiles inputs;
    if (request.screen.empty())
        inputs.AddWithSideFiles(request.assay);
    else
        inputs.Add(request.screen);
    inputs.Add(request.layout);
    if (!request.screen.empty()) {
        Screen screen;
        if (!ReadScreenFile(request.screen, screen, error))
            return false;
        for (const ScreenAssay& entry : screen.assays)
            inputs.AddWithSideFiles(entry.assay);
    }
    const std::optional<std::string> input =
        request.output == kStandardOutputName ? std::nullopt : InputNamedBy(request.output, inputs);
    if (input) {
        error = OverwritingInputMessage(request.output, *input);
        return false;
    }
    WorkDirectory work(error);
    if (!work.made())
        return false;
    // A screen of replicates is reported through the summary of its
    // replicates, made in a folder of the report's own beside the copies.
    std::optional<ReportReplicates> replicates;
    if (!request.screen.empty()) {
        const std::string folder = work.File("screen");
        std::error_code failure;
        if (!std::filesystem::create_directory(folder, failure)) {
            error = Format(kNoWorkDirectory, work.path(), failure.message());
            return false;
        }
        replicates.emplace();
        if (!PrepareReplicates(given, request, folder, messages, *replicates, error))
            return false;
        request.assay = replicates->summaryPath;
    }
    Assay assay;
    if (!ReadAssayForPicture(request.assay, assay, error))
        return false;
    // The computations see the copies, with the layout and plate list beside
    // them under the names they look for.
    const std::string name = FileNameOf(request.assay);
    const std::string copy = work.File(name);
    if (!LinkOrCopyFile(request.assay, copy, error))
        return false;
    const std::string layout = request.layout.empty() ? LayoutPathOf(request.assay) : request.layout;
    bool hasLayout = false, hasPlateList = false;
    if (!FilePresent(layout, hasLayout, error)
        || !FilePresent(PlateListPathOf(request.assay), hasPlateList, error))
        return false;
    if (!request.layout.empty() && !hasLayout) {
        error = Format("The file %s cannot be opened for reading: %s.", request.layout,
                       UnreadableCause(request.layout));
        return false;
    }
    if (hasLayout && !CopyFile(layout, LayoutPathOf(copy), error))
        return false;
    if (hasPlateList && !CopyFile(PlateListPathOf(request.assay), PlateListPathOf(copy), error))
        return false;
    // What the import kept about the screen: the wells' annotation, which
    // the hit list reads beside its assay, and the description heading the
    // page.
    bool hasAnnotation = false;
    if (!FilePresent(AnnotationPathOf(request.assay), hasAnnotation, error)
        || (hasAnnotation && !CopyFile(AnnotationPathOf(request.assay), AnnotationPathOf(copy), error)))
        return false;
    const std::optional<Annotation> annotation = AnnotationOfAssay(copy, assay.P, assay.R, assay.C, error);
    if (!annotation)
        return false;
    const std::optional<Description> description = DescriptionOfAssay(request.assay, error);
    if (!description)
        return false;
    const std::optional<WellRoles> roles = LayoutOfAssay(copy, assay.P, assay.R, assay.C, error);
    if (!roles)
        return false;

    ApplicationSettings settings = given;
    settings.WorkingDirectory = work.path();
    // The results are numbered from 1 in the fresh directory, as the commands
    // printed in the report number them in a directory of their own.
    settings.BgrCounter = settings.AprCounter = settings.HitCounter = 0;
    settings.NormCounter = settings.AssessCounter = settings.QcCounter = 0;
    settings.KeepEarlierResults = false;
    CollectedMessages collected;
    SilentProgressHost progress;
    ComputationContext context{settings, collected, progress, nullptr, nullptr};

    // Every correction, judged side by side; the one shown is taken from
    // the files the advisor wrote.
    const bool controls = HasControls(*roles);
    const HitThreshold threshold{static_cast<double>(kReportHitSigma),
                                 given.InhibitionAssay == 1 ? HitSide::Low : HitSide::High};
    settings.InputPath = copy;
    settings.InputName = name;
    CAdviseCorrection advisor(context, *roles, threshold);
    // The advisor takes the values read above, and keeps those of the
    // correction the page shows, so neither is read from a file again.
    advisor.ReadValuesFrom(&assay);
    advisor.WriteNoCorrectedAssays();
    advisor.KeepValuesOf(request.correction == kAdvisedCorrection ? std::string() : request.correction);
    stepped();
    if (!RunComputation(advisor, collected, messages, "correction advisor", error))
        return false;
    stepped();
    const Advice& advice = advisor.Result();
    std::string why;
    const int shown = ShownCorrection(advice, request.correction, name, why, error);
    if (shown < 0) {
        PassOnWarnings(collected, messages);
        return false;
    }
    const AdvisedMethod& method = advice.methods[size_t(shown)];
    const bool uncorrected = method.name == kNoCorrection;
    const std::string correctedName = FileNameOf(method.resultPath);
    Assay corrected;
    if (!uncorrected) {
        if (!advisor.TakeKeptValues(method.name, corrected)) {
            error = Format("The correction %s kept no values for the report.", method.name);
            return false;
        }
    }

    const std::string hitsName = ResultStem(name) + "_hits.csv";
    // The hit selection reads the layout and the barcodes beside the
    // screen's copy, whose plates the corrected values fill.
    settings.InputPath = copy;
    settings.InputName = correctedName;
    // A corrected assay holds standardised values, which are not logged again.
    settings.UseLogTransform = uncorrected ? given.UseLogTransform : 0;
    settings.HitSigma = kReportHitSigma;
    CSelectHits hits(context);
    hits.ReadValuesFrom(uncorrected ? &assay : &corrected);
    hits.SetRankedList(work.File(hitsName));
    if (!RunComputation(hits, collected, messages, "hit selection", error))
        return false;
    const std::optional<std::string> hitCsv = ReadTextFile(work.File(hitsName), error);
    if (!hitCsv)
        return false;

    // The moment the report was made, in UTC.
    char made[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (::gmtime_r(&now, &utc) != nullptr)
        std::strftime(made, sizeof made, "%Y-%m-%dT%H:%M:%SZ", &utc);

    const ReportScreen screen{
        .settings = given,
        .name = name,
        .path = copy,
        .assay = assay,
        .roles = *roles,
        .controls = controls,
        .hasLayout = hasLayout,
        .hasPlateList = hasPlateList,
        .hasAnnotation = hasAnnotation,
        .annotationColumns = annotation->Columns().size(),
        .layoutFile = FileNameOf(layout),
        .layoutName = FileNameOf(LayoutPathOf(copy)),
        .plateListName = FileNameOf(PlateListPathOf(copy)),
        .annotationName = FileNameOf(AnnotationPathOf(copy)),
        .threshold = threshold,
        .advice = advice,
        .method = method,
        .why = why,
        .uncorrected = uncorrected,
        .corrected = uncorrected ? assay : corrected,
        .correctedName = correctedName,
        .hitsName = hitsName,
        .hitCsv = *hitCsv,
        .log = given.UseLogTransform == 1 ? "" : "--no-log ",
        .outliers = std::string(given.RemoveOutliers == 1 ? "" : "--no-outliers ")
                    + Format("--outlier-sigma %.6g ", static_cast<double>(given.OutlierSigma)),
        .inhibition = given.InhibitionAssay == 1 ? "" : "--no-inhibition ",
        .replicates = replicates ? &*replicates : nullptr,
    };
    // The parts of the page in its order; the commands of each are printed
    // in the same order at the end.
    constexpr ReportSectionWriter kSections[] = {
        CautionSection,         SummarySection,      ReplicatesSection,
        OverviewBeforeSection,  AdvisorSection,      OverviewAfterSection,
        SystematicErrorSection, PlateQualitySection, HitsSection,
    };
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
        "name=\"dcterms.created\" "
        "content=\""
        + std::string(made) + "\">\n<title>Screen report: " + Escaped(name) + "</title>\n<style>" + kStyle
        + "</style>\n</head>\n<body>\n";
    html += ReportHeading(*description, name);
    html += Format("<p>Made %s by Orvelle " ORVELLE_VERSION ".</p>\n", made);
    std::string commands;
    if (!WriteSections(screen, kSections, html, commands, error))
        return false;
    stepped();  // the parts of the page
    html += ReproductionSection(screen, commands);
    html += "</body>\n</html>\n";
    // The last step comes before the page is written: a computation asked
    // to stop at a step leaves no page behind.
    stepped();
    return WriteText(request.output, html, error);
}

// Each finished part moves the progress on through Step(). A failure's text goes to Fail, whose
// result is returned, and 1 stands for success, the value RunComputation also tests for.
int CScreenReport::Compute()
{
    std::string error;
    if (!WriteScreenReport(settings_, request_, context_.messages, error, [this] { Step(); }))
        return Fail(error);
    return 1;
}

}  // namespace orvelle::render
