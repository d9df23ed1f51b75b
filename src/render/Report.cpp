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
#include "quality/Normalization.h"
#include "quality/PlateQuality.h"
#include "quality/QualityComputations.h"
#include "quality/SystematicError.h"
#include "render/FilePictures.h"
#include "render/ReportHits.h"
#include "render/ReportHtml.h"

namespace orvelle::render {

namespace {

// Fewer plates than this give the tests and the corrections that read a well
// position across the plates little to go on: the page cautions so.
constexpr int kFewPlates = 10;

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

}  // namespace

std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// The picture as an inline PNG image. False, with a message, when its
// pixels cannot be allocated or encoded.
bool PngDataImage(const Picture& picture, const std::string& alt, std::string& html, std::string& error)
{
    const std::string png = PicturePng(picture, 1);
    if (png.empty()) {
        error = Format("The picture %s cannot be drawn: its %d x %d pixels cannot be held in memory.", alt,
                       picture.width, picture.height);
        return false;
    }
    const QByteArray base64 = QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64();
    html += Format("<img alt=\"%s\" width=\"%d\" height=\"%d\" src=\"data:image/png;base64,", Escaped(alt),
                   picture.width, picture.height)
            + std::string(base64.constData(), static_cast<size_t>(base64.size())) + "\">\n";
    return true;
}

std::string PlateFormat(int rows, int columns)
{
    const int wells = rows * columns;
    if (wells == 96 || wells == 384 || wells == 1536)
        return Format("%d-well plates (%d rows x %d columns)", wells, rows, columns);
    return Format("plates of %d rows x %d columns (%d wells)", rows, columns, wells);
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code failure;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failure);
    if (failure)
        error = Format("The file %s cannot be copied for the report: %s.", from, failure.message());
    return !failure;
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

// What the headings call each of the advisor's corrections.
std::string CorrectionPhrase(const std::string& method)
{
    if (const NormalizationMethod* m = NormalizationNamed(method))
        return std::string(m->phrase);
    if (method == kBackgroundRemoval)
        return "background removal";
    if (method == kWellCorrectionMethod)
        return "well correction";
    return method;
}

// A file name as one word of a shell command: as it is when it holds only
// characters the shell leaves alone, else in single quotes. A name that
// begins with '-' is given as ./NAME, so no command takes it for an option.
std::string ShellWord(const std::string& name)
{
    if (!name.empty() && name[0] == '-')
        return ShellWord("./" + name);
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c))
               || std::string_view("._-+,:@%/=").find(c) != std::string_view::npos;
    });
    if (plain)
        return name;
    std::string word = "'";
    for (char c : name)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The orvelle-batch commands that make the corrected assay of `method` from
// the assay `name` by themselves, in a directory without earlier results:
// background removal and well correction write the advisor's file, a
// normalisation writes the same values under its own number.
std::string CorrectionCommands(const AdvisedMethod& method, const std::string& name, const std::string& log,
                               const std::string& outliers, bool logTransform)
{
    const std::string assayWord = ShellWord(name);
    const std::string result = FileNameOf(method.resultPath);
    if (method.name == kWellCorrectionMethod)
        return Format("orvelle-batch well-correction %s%s--output %s %s\n", log, outliers, ShellWord(result),
                      assayWord);
    if (method.name == kBackgroundRemoval) {
        // The evaluated background, and the surface fitted to it unless the
        // plate is too small for one, are named as the commands name them.
        const std::string evaluated = NumberedName(ResultStem(name), 1, logTransform, ".bgr");
        std::string background = evaluated;
        std::string text = Format("orvelle-batch background %s%s%s\n", log, outliers, assayWord);
        if (std::filesystem::path(method.backgroundPath).extension() == ".apr") {
            background = NumberedName(ResultStem(evaluated), 1, false, ".apr");
            text += Format("orvelle-batch approximate %s\n", ShellWord(evaluated));
        }
        return text
               + Format("orvelle-batch remove-background %s--background %s --output %s %s\n", log,
                        ShellWord(background), ShellWord(result), assayWord);
    }
    const std::string alone = NumberedName(ResultStem(name), 1, logTransform, "_" + method.name + ".mtr");
    std::string text = Format("orvelle-batch normalize --method %s %s%s\n", method.name, log, assayWord);
    if (alone != result)
        text += Format("# It writes %s, the values the advisor wrote as %s.\n", ShellWord(alone),
                       ShellWord(result));
    return text;
}

// The overview of an assay on the screen's own range or, for standardised
// values, on the legend's starting range -3 .. 3. An overview larger than a
// saved picture may be is left out with a note saying so, before any of its
// thumbnails is made (`shown` is false then); one that cannot be drawn fails
// the report.
bool SectionOverview(const Assay& assay, const std::string& path, const std::string& title, bool ownRange,
                     const std::string& note, bool& shown, std::string& html, std::string& error)
{
    html += "<h2>" + Escaped(title) + "</h2>\n" + note;
    const int across = OverviewLayout::AcrossFor(1100, assay.C, OverviewPixelsPerWell(assay.R, assay.C));
    std::string tooLarge;
    shown = OverviewPictureCanBeMade(assay, across, FileNameOf(path), tooLarge);
    if (!shown) {
        html += "<p>" + Escaped(tooLarge) + " This report leaves it out.</p>\n";
        return true;
    }
    ScreenOverview overview = MakeScreenOverview(assay, path, across, ownRange, 3.0f, -3.0f);
    const Picture picture = OverviewPicture(overview.layout, std::move(overview.images),
                                            std::move(overview.labels), overview.maximum, overview.minimum);
    html += ownRange
                ? Format("<p>Every plate on one colour scale, the screen's own range %.3f to %.3f.</p>\n",
                         overview.minimum, overview.maximum)
                : Format("<p>Every plate on one colour scale, %.3f to %.3f standard deviations.</p>\n",
                         overview.minimum, overview.maximum);
    return PngDataImage(picture, title, html, error);
}

}  // namespace

// A number as the page shows it, for reading: `significant` digits, a whole
// number from 10^significant on (no exponent for a large raw value), and a
// dash for a value that is not defined. The files the printed commands write
// keep every digit.
std::string Readable(double value, int significant)
{
    if (std::isnan(value))
        return "\u2013";
    if (std::isfinite(value) && std::fabs(value) >= std::pow(10.0, significant))
        return Format("%.0f", value);
    std::string text;
    AppendGeneral(text, value, significant);
    return text;
}

// The one table style of the page: a heading row (none for the summary, whose
// rows are labelled), then rows of cells whose text is escaped here.
std::string TableStart(const std::vector<std::string>& headings)
{
    std::string html = "<table class=\"data\">\n";
    if (headings.empty())
        return html;
    html += "<tr>";
    for (const std::string& heading : headings)
        html += "<th>" + Escaped(heading) + "</th>";
    return html + "</tr>\n";
}

// A row of the screen summary: its label as the row's heading.
std::string LabelledRow(const std::string& label, const std::string& value)
{
    return "<tr><th>" + Escaped(label) + "</th><td>" + Escaped(value) + "</td></tr>\n";
}

std::string TableRow(const std::vector<std::string>& cells)
{
    std::string html = "<tr>";
    for (const std::string& cell : cells)
        html += "<td>" + Escaped(cell) + "</td>";
    return html + "</tr>\n";
}

namespace {

constexpr const char* kTestsHeadings[] = {"hits",  "row chi2", "row p",  "col chi2",
                                          "col p", "ring t",   "ring p", "edge enr"};

std::vector<std::string> TestsCells(const SystematicErrorTests& tests)
{
    std::vector<std::string> cells{std::to_string(tests.hits)};
    for (double v : {tests.rows.chiSquare, tests.rows.p, tests.columns.chiSquare, tests.columns.p,
                     tests.ring.t, tests.ring.p, tests.edgeEnrichment})
        cells.push_back(Readable(v));
    return cells;
}

// The lines of a text as paragraphs; lines indented by two blanks as the
// items of a list under the line before them.
std::string Paragraphs(const std::string& text)
{
    std::string html;
    bool inList = false;
    for (const TextLine& line : SplitLines(text)) {
        const std::string_view words = line.text;
        const bool item = words.rfind("  ", 0) == 0;
        if (item && !inList)
            html += "<ul>\n";
        if (!item && inList)
            html += "</ul>\n";
        inList = item;
        html += item ? "<li>" + Escaped(words.substr(2)) + "</li>\n" : "<p>" + Escaped(words) + "</p>\n";
    }
    return html + (inList ? "</ul>\n" : "");
}

// The advisor's table, one row per correction (the recommended one in bold),
// then its recommendation, warnings and notes as the advise command prints
// them under its table.
std::string AdviceSection(const Advice& advice, bool controls)
{
    std::vector<std::string> headings{"method"};
    headings.insert(headings.end(), std::begin(kTestsHeadings), std::end(kTestsHeadings));
    headings.push_back("opposite");
    if (controls)
        headings.push_back("Z' median");
    for (const char* heading : {"false est", "true est", "score", "family p", "kept"})
        headings.push_back(heading);
    std::string html = TableStart(headings);
    for (size_t i = 0; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        const std::string name =
            static_cast<int>(i) == advice.chosen ? "<b>" + Escaped(m.name) + "</b>" : Escaped(m.name);
        if (!m.available) {
            html += Format("<tr><td>%s</td><td colspan=\"%d\">failed</td></tr>\n", name,
                           static_cast<int>(headings.size()) - 1);
            continue;
        }
        std::vector<std::string> cells = TestsCells(m.tests);
        cells.push_back(m.oppositeHits < 0 ? Readable(std::nan("")) : std::to_string(m.oppositeHits));
        if (controls)
            cells.push_back(Readable(m.zPrimeMedian));
        for (double v : {EstimatedFalseHits(m), EstimatedTrueHits(m), HitScore(m), BiasFamilyP(m)})
            cells.push_back(Readable(v));
        cells.push_back(Format("%d/%d", m.beyondBiasKept, m.beyondBias));
        const std::string row = TableRow(cells);
        html += "<tr><td>" + name + "</td>" + row.substr(4);
    }
    html += "</table>\n";
    // The lines under the advise command's table.
    const std::string text = AdviceTable(advice, controls);
    size_t notes = 0;
    for (size_t line = 0; line < advice.methods.size() + 1 && notes != std::string::npos; ++line) {
        notes = text.find('\n', notes);
        if (notes != std::string::npos)
            ++notes;
    }
    return html + (notes == std::string::npos ? std::string() : Paragraphs(text.substr(notes)));
}

std::string PlateQualitySection(const std::vector<PlateQuality>& plates, double zPrimeThreshold)
{
    std::string html = TableStart({"plate", "neg mean", "neg sd", "neg cv%", "pos mean", "pos sd", "pos cv%",
                                   "Z'", "SSMD", "S/B", "flag"});
    for (const PlateQuality& q : plates) {
        std::vector<std::string> cells{std::to_string(q.plate)};
        for (double v : {q.negative.mean, q.negative.sd, q.negative.cv, q.positive.mean, q.positive.sd,
                         q.positive.cv, q.zPrime, q.ssmd, q.signalToBackground})
            cells.push_back(Readable(v));
        std::string flag;
        if (q.flagged) {
            std::vector<std::string> why;
            if (q.lowZPrime)
                why.push_back("Z'");
            if (q.reversed)
                why.push_back("reversed");
            if (q.inseparable)
                why.push_back("no separation");
            flag = "flagged (";
            for (size_t k = 0; k < why.size(); ++k)
                flag += (k == 0 ? "" : ", ") + why[k];
            flag += ')';
        }
        cells.push_back(flag);
        html += TableRow(cells);
    }
    return html + "</table>\n" + Paragraphs(PlateQualitySummary(plates, zPrimeThreshold));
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

bool WriteScreenReport(const ApplicationSettings& given, const ReportRequest& request, Messages& messages,
                       std::string& error, const std::function<void()>& step)
{
    const auto stepped = [&step] {
        if (step)
            step();
    };
    // The report reads the assay with its plate list and its layout (the
    // one beside it or the one named).
    const std::optional<std::string> input =
        request.output == kStandardOutputName
            ? std::nullopt
            : InputNamedBy(request.output, InputFiles{request.assay}.Add(request.layout));
    if (input) {
        error = OverwritingInputMessage(request.output, *input);
        return false;
    }
    Assay assay;
    if (!ReadAssayForPicture(request.assay, assay, error))
        return false;
    WorkDirectory work(error);
    if (!work.made())
        return false;
    // The computations see the copies, with the layout and plate list beside
    // them under the names they look for.
    const std::string name = FileNameOf(request.assay);
    const std::string copy = work.File(name);
    if (!CopyFile(request.assay, copy, error))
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
        if (!ReadAssayForPicture(method.resultPath, corrected, error))
            return false;
        // The hit list reads the layout and the barcodes beside its assay.
        if (hasLayout && !CopyFile(LayoutPathOf(copy), LayoutPathOf(method.resultPath), error))
            return false;
        if (hasPlateList && !CopyFile(PlateListPathOf(copy), PlateListPathOf(method.resultPath), error))
            return false;
        if (hasAnnotation && !CopyFile(AnnotationPathOf(copy), AnnotationPathOf(method.resultPath), error))
            return false;
    }

    const std::string hitsName = ResultStem(name) + "_hits.csv";
    settings.InputPath = method.resultPath;
    settings.InputName = correctedName;
    // A corrected assay holds standardised values, which are not logged again.
    settings.UseLogTransform = uncorrected ? given.UseLogTransform : 0;
    settings.HitSigma = kReportHitSigma;
    CSelectHits hits(context);
    hits.SetRankedList(work.File(hitsName));
    if (!RunComputation(hits, collected, messages, "hit selection", error))
        return false;
    const std::optional<std::string> hitCsv = ReadTextFile(work.File(hitsName), error);
    if (!hitCsv)
        return false;

    long long missing = 0;
    for (double v : assay.values)
        missing += std::isnan(v) ? 1 : 0;
    const long long wells = static_cast<long long>(assay.P) * assay.Wells();

    // The moment the report was made, in UTC.
    char made[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (::gmtime_r(&now, &utc) != nullptr)
        std::strftime(made, sizeof made, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
        "name=\"dcterms.created\" "
        "content=\""
        + std::string(made) + "\">\n<title>Screen report: " + Escaped(name) + "</title>\n<style>" + kStyle
        + "</style>\n</head>\n<body>\n";
    html += ReportHeading(*description, name);
    html += Format("<p>Made %s by Orvelle " ORVELLE_VERSION ".</p>\n", made);

    // Where the evidence is thin, the page says so before anything else.
    std::vector<std::string> cautions;
    if (assay.P < kFewPlates)
        cautions.push_back(Format(
            "This screen has only %d plate%s: the systematic-error tests have few hits to count per row, "
            "column and ring, and the well correction and the background removal, which read every well "
            "position across the plates, have little to go on. Read the advisor's recommendation as a hint, "
            "not as a verdict.",
            assay.P, assay.P == 1 ? "" : "s"));
    if (advice.chosen < 0)
        cautions.push_back("The correction advisor gives no recommendation: " + advice.reason + ".");
    if (!advice.warning.empty())
        cautions.push_back("The correction advisor warns: " + advice.warning);
    if (!controls)
        cautions.push_back(
            hasLayout
                ? "The layout names no negative and positive controls both: the plate quality cannot be "
                  "judged, and the advisor cannot check that a correction keeps the controls apart."
                : "The screen has no layout, so every well counts as a sample: the plate quality cannot "
                  "be judged, and the advisor cannot check that a correction keeps the controls apart.");
    if (!cautions.empty()) {
        html += "<div class=\"caution\">\n<p><b>Caution</b></p>\n";
        for (const std::string& caution : cautions)
            html += Paragraphs(caution);
        html += "</div>\n";
    }

    html += "<h2>Screen summary</h2>\n" + TableStart({});
    html += LabelledRow("plates", std::to_string(assay.P));
    html += LabelledRow("format", PlateFormat(assay.R, assay.C));
    html += LabelledRow("wells", std::to_string(wells));
    html += LabelledRow(
        "missing wells",
        Format("%d (%.2f%%)", missing,
               wells == 0 ? 0.0 : 100.0 * static_cast<double>(missing) / static_cast<double>(wells)));
    if (!roles->empty()) {
        const std::pair<WellRole, const char*> kinds[] = {{WellRole::Negative, "negative control wells"},
                                                          {WellRole::Positive, "positive control wells"},
                                                          {WellRole::Empty, "empty wells"},
                                                          {WellRole::Other, "other wells"}};
        for (const auto& [role, label] : kinds) {
            const long long count = std::count(roles->roles.begin(), roles->roles.end(), role);
            if (count > 0)
                html += LabelledRow(label, std::to_string(count));
        }
        html += LabelledRow("layout", FileNameOf(layout));
    }
    html += "</table>\n";

    bool beforeShown = false, afterShown = false;
    if (!SectionOverview(assay, copy, "Screen overview before correction", true, {}, beforeShown, html,
                         error))
        return false;
    html += Format(
        "<h2>Correction advisor</h2>\n<p>Every correction was run on the screen and its hits (beyond %.6g "
        "standard deviations, %s%s) tested for systematic error; a failed correction could not be run on "
        "this screen. The recommended one is in bold.</p>\n",
        static_cast<double>(kReportHitSigma), HitSideName(threshold.side),
        given.UseLogTransform == 1 ? ", the screen's values log-transformed as the corrections read them"
                                   : "");
    html += AdviceSection(advice, controls);
    const std::string applied =
        "<p>The correction shown: <b>" + Escaped(method.name) + "</b>, " + Escaped(why) + ".</p>\n";
    if (uncorrected)
        html += "<h2>Screen overview without correction</h2>\n" + applied
                + "<p>The screen is shown as it is: its overview is the one above.</p>\n";
    else if (!SectionOverview(corrected, method.resultPath,
                              "Screen overview after the " + CorrectionPhrase(method.name), false, applied,
                              afterShown, html, error))
        return false;

    // The hits per row, column and edge of the raw and the corrected screen,
    // tested for systematic error as orvelle-batch assess does.
    stepped();  // the overviews
    const SystematicErrorTests raw = TestHitSurface(SurfaceOf(FindHits(assay, *roles, threshold)));
    const int none = MethodIndex(advice, kNoCorrection);
    html +=
        "<h2>Systematic error</h2>\n<p>The screen and its corrected assay as orvelle-batch assess tests "
        "them: on the values as they stand in the files.";
    if (given.UseLogTransform == 1 && none >= 0 && advice.methods[size_t(none)].available
        && advice.methods[size_t(none)].tests.hits != raw.hits)
        html += Format(
            " Its hits therefore count the screen's values before the log transformation: %d "
            "here, where the advisor's row &ldquo;none&rdquo;, on the log-transformed values, "
            "counts %d.",
            raw.hits, advice.methods[size_t(none)].tests.hits);
    html += "</p>\n";
    {
        std::vector<std::string> headings{"assay", "values"};
        headings.insert(headings.end(), std::begin(kTestsHeadings), std::end(kTestsHeadings));
        html += TableStart(headings);
        std::vector<std::string> cells{name, "as measured"};
        for (std::string& cell : TestsCells(raw))
            cells.push_back(std::move(cell));
        html += TableRow(cells);
        if (!uncorrected) {
            cells = {correctedName, "corrected"};
            for (std::string& cell : TestsCells(method.tests))
                cells.push_back(std::move(cell));
            html += TableRow(cells);
        }
        html += "</table>\n";
    }
    if (controls) {
        const std::vector<PlateQuality> quality =
            AssessPlateQuality(assay, *roles, kDefaultZPrimeThreshold, threshold.side);
        html += Format(
            "<h2>Plate quality</h2>\n<p>From the layout's controls; flagged are plates with a Z'-factor "
            "below %.6g (where two wells of each control give one), plates whose controls are reversed "
            "for an %s assay and plates whose controls do not separate from the noise of their sample "
            "wells.</p>\n",
            kDefaultZPrimeThreshold, given.InhibitionAssay == 1 ? "inhibition" : "activation");
        html += PlateQualitySection(quality, kDefaultZPrimeThreshold);
    }

    int hitCount = 0;
    const std::string table = RankedHitTable(*hitCsv, hitsName, annotation->Columns().size(), hitCount);
    html += "<h2>Hits "
            + Escaped(uncorrected ? "without correction" : "after the " + CorrectionPhrase(method.name))
            + "</h2>\n";
    html += Format(
        "<p>%d wells lie more than %.6g standard deviations %s their %s mean%s: the hits that the "
        "advisor's row &ldquo;%s&rdquo; counts.</p>\n",
        hitCount, static_cast<double>(kReportHitSigma), given.InhibitionAssay == 1 ? "below" : "above",
        uncorrected ? "plate's" : "corrected plate's",
        uncorrected && given.UseLogTransform == 1 ? ", the values log-transformed" : "",
        Escaped(method.name));
    html += table;

    html +=
        "<h2>How this report was made</h2>\n<p>Each part comes from these orvelle-batch commands, run in a "
        "directory that holds the assay "
        + Escaped(name);
    const std::string layoutName = FileNameOf(LayoutPathOf(copy));
    const std::string plateListName = FileNameOf(PlateListPathOf(copy));
    if (hasLayout)
        html += (hasPlateList ? ", its layout as " : " and its layout as ") + Escaped(layoutName);
    if (hasPlateList)
        html += " and its plate list as " + Escaped(plateListName);
    if (hasAnnotation)
        html += ", with its annotation as " + Escaped(FileNameOf(AnnotationPathOf(copy)));
    html += ":</p>\n<pre>";
    const std::string log = given.UseLogTransform == 1 ? "" : "--no-log ";
    const std::string outliers = std::string(given.RemoveOutliers == 1 ? "" : "--no-outliers ")
                                 + Format("--outlier-sigma %.6g ", static_cast<double>(given.OutlierSigma));
    const std::string inhibition = given.InhibitionAssay == 1 ? "" : "--no-inhibition ";
    const std::string assayWord = ShellWord(name), correctedWord = ShellWord(correctedName);
    std::string commands = "# The correction advisor's table and every correction's assay:\n";
    commands += Format("orvelle-batch advise --hit-z %.6g %s%s%s%s\n", static_cast<double>(kReportHitSigma),
                       inhibition, log, outliers, assayWord);
    if (!uncorrected) {
        commands += Format("# The correction shown, %s, on its own:\n", method.name);
        commands += CorrectionCommands(method, name, log, outliers, given.UseLogTransform == 1);
        if (hasLayout || hasPlateList || hasAnnotation) {
            std::vector<std::string> kept;
            for (auto [has, what] :
                 {std::pair{hasLayout, "the layout"}, std::pair{hasPlateList, "the plate list"},
                  std::pair{hasAnnotation, "the annotation"}})
                if (has)
                    kept.emplace_back(what);
            std::string read = kept[0];
            for (size_t k = 1; k < kept.size(); ++k)
                read += (k + 1 == kept.size() ? " and " : ", ") + kept[k];
            commands += "# The hit list reads " + read + " beside its assay:\n";
        }
        if (hasLayout)
            commands += Format("cp %s %s\n", ShellWord(layoutName),
                               ShellWord(FileNameOf(LayoutPathOf(method.resultPath))));
        if (hasPlateList)
            commands += Format("cp %s %s\n", ShellWord(plateListName),
                               ShellWord(FileNameOf(PlateListPathOf(method.resultPath))));
        if (hasAnnotation)
            commands += Format("cp %s %s\n", ShellWord(FileNameOf(AnnotationPathOf(copy))),
                               ShellWord(FileNameOf(AnnotationPathOf(method.resultPath))));
    }
    commands += "# The hit list, the systematic-error tests, the plate quality and the overviews:\n";
    commands +=
        Format("orvelle-batch hits %s%s--hit-sigma %.6g --ranked %s %s\n", uncorrected ? log : "--no-log ",
               inhibition, static_cast<double>(kReportHitSigma), ShellWord(hitsName), correctedWord);
    commands += Format("orvelle-batch assess --hit-z %.6g %s%s%s%s\n", static_cast<double>(kReportHitSigma),
                       inhibition, hasLayout ? "--layout " + ShellWord(layoutName) + " " : "", assayWord,
                       uncorrected ? "" : " " + correctedWord);
    if (controls)
        commands += Format("orvelle-batch qc %s%s\n", inhibition, assayWord);
    // Only the overviews the page shows: one too large to draw is left out of
    // the commands too.
    if (beforeShown)
        commands += Format("orvelle-batch render --overview --output before.png %s\n", assayWord);
    if (afterShown) {
        commands += "# The next draws the corrected assay on its own range; the page shows it on -3 to 3.\n";
        commands += Format("orvelle-batch render --overview --output after.png %s\n", correctedWord);
    }
    html += Escaped(commands) + "</pre>\n";
    html += Format(
        "<p>Settings: %s log transformation; the background evaluation and the well correction %s outliers "
        "beyond &plusmn;%.6g; hits in an %s assay.</p>\n",
        given.UseLogTransform == 1 ? "with" : "without",
        given.RemoveOutliers == 1 ? "leaving out" : "keeping", static_cast<double>(given.OutlierSigma),
        given.InhibitionAssay == 1 ? "inhibition" : "activation");
    html += "</body>\n</html>\n";
    // The last step comes before the page is written: a computation asked
    // to stop at a step leaves no page behind.
    stepped();
    return WriteText(request.output, html, error);
}

int CScreenReport::Compute()
{
    std::string error;
    if (!WriteScreenReport(settings_, request_, context_.messages, error, [this] { Step(); }))
        return Fail(error);
    return 1;
}

}  // namespace orvelle::render
