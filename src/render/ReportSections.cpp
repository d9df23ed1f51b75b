// The parts of the screen report and the helpers they share.
#include "render/ReportSections.h"

#include "render/ReportHits.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <utility>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/Layout.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "plates/Export.h"
#include "plates/Import.h"
#include "quality/Normalization.h"
#include "quality/PlateQuality.h"
#include "render/FilePictures.h"
#include "render/Report.h"
#include "render/ReportReplicates.h"

namespace orvelle::render {

namespace {

// Fewer plates than this give the tests and the corrections that read a well
// position across the plates little to go on: the page cautions so.
constexpr int kFewPlates = 10;

// The usual plate sizes are told by the number of wells alone: 8 rows by 12 columns give "96-well
// plates (8 rows x 12 columns)", while 6 by 8 give "plates of 6 rows x 8 columns (48 wells)".
std::string PlateFormat(int rows, int columns)
{
    const int wells = rows * columns;
    if (wells == 96 || wells == 384 || wells == 1536)
        return Format("%d-well plates (%d rows x %d columns)", wells, rows, columns);
    return Format("plates of %d rows x %d columns (%d wells)", rows, columns, wells);
}

// The orvelle-batch commands that make the corrected assay of `method` from
// the assay `name` by themselves, in a directory without earlier results:
// background removal and well correction write the advisor's file, a
// normalisation writes the same values under its own number.
std::string CorrectionCommands(const AdvisedMethod& method, const std::string& name, const std::string& log,
                               const std::string& outliers, bool logTransform)
{
    // `log` and `outliers` are ready-made options that bring their own trailing blank, or nothing
    // at all, so they stand in the formats without a separator. File names go through ShellWord.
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
        // The extension of the background the advisor used tells whether a surface was fitted.
        // With .apr, the approximate command is printed too and its result is what gets
        // subtracted; otherwise the evaluated background is subtracted directly.
        if (std::filesystem::path(method.backgroundPath).extension() == ".apr") {
            // The surface is named after the evaluated background. The log flag is false here
            // because it has already gone into that name.
            background = NumberedName(ResultStem(evaluated), 1, false, ".apr");
            text += Format("orvelle-batch approximate %s\n", ShellWord(evaluated));
        }
        return text
               + Format("orvelle-batch remove-background %s--background %s --output %s %s\n", log,
                        ShellWord(background), ShellWord(result), assayWord);
    }
    // The normalize command is printed without an output name, so it writes under the name worked
    // out here. Where the advisor's file is called something else, a comment line in the commands
    // links the two names.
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
// the report. The plate list and the layout are read beside `path`; `name`
// is the assay's file name.
bool SectionOverview(const Assay& assay, const std::string& path, const std::string& name,
                     const std::string& title, bool ownRange, const std::string& note, bool& shown,
                     ReportSection& section, std::string& error)
{
    std::string& html = section.html;
    // `note` is HTML already and goes in as it stands, so a caller must escape whatever it puts
    // there. The title is plain text and is escaped here.
    html += "<h2>" + Escaped(title) + "</h2>\n" + note;
    const int across = OverviewLayout::AcrossFor(1100, assay.C, OverviewPixelsPerWell(assay.R, assay.C));
    std::string tooLarge;
    // The check and the drawing get the same `across`, so the size that was judged is the size
    // that is drawn. Too large is not a failure: the heading and the reason stay on the page and
    // the caller learns of it through `shown`.
    shown = OverviewPictureCanBeMade(assay, across, name, tooLarge);
    if (!shown) {
        html += "<p>" + Escaped(tooLarge) + " This report leaves it out.</p>\n";
        return true;
    }
    ScreenOverview overview = MakeScreenOverview(assay, path, across, ownRange, 3.0f, -3.0f);
    // The images and labels are moved out of the overview here. After this only its minimum and
    // maximum are read, for the caption.
    const Picture picture = OverviewPicture(overview.layout, std::move(overview.images),
                                            std::move(overview.labels), overview.maximum, overview.minimum);
    html += ownRange
                ? Format("<p>Every plate on one colour scale, the screen's own range %.3f to %.3f.</p>\n",
                         overview.minimum, overview.maximum)
                : Format("<p>Every plate on one colour scale, %.3f to %.3f standard deviations.</p>\n",
                         overview.minimum, overview.maximum);
    return AddPngImage(picture, title, section, error);
}

// The tables of the advisor and of the systematic errors both splice in these eight headings.
// TestsCells gives the cells in the same order, so the two have to change together.
constexpr const char* kTestsHeadings[] = {"hits",  "row chi2", "row p",  "col chi2",
                                          "col p", "ring t",   "ring p", "edge enr"};

// One whole count and seven figures for reading, in the order of kTestsHeadings. A test that gives
// no value shows as a dash through Readable.
std::vector<std::string> TestsCells(const SystematicErrorTests& tests)
{
    std::vector<std::string> cells{std::to_string(tests.hits)};
    for (double v : {tests.rows.chiSquare, tests.rows.p, tests.columns.chiSquare, tests.columns.p,
                     tests.ring.t, tests.ring.p, tests.edgeEnrichment})
        cells.push_back(Readable(v));
    return cells;
}

// The advisor's table, one row per correction (the recommended one in bold),
// then its recommendation, warnings and notes as the advise command prints
// them under its table.
std::string AdviceTableHtml(const Advice& advice, bool controls)
{
    std::vector<std::string> headings{"method"};
    headings.insert(headings.end(), std::begin(kTestsHeadings), std::end(kTestsHeadings));
    headings.push_back("opposite");
    // The control column appears only when there are controls, and the cells below are added under
    // the same condition; otherwise the later columns would slip by one.
    if (controls)
        headings.push_back("Z' median");
    for (const char* heading : {"false est", "true est", "score", "family p", "kept"})
        headings.push_back(heading);
    std::string html = TableStart(headings);
    for (size_t i = 0; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        // `chosen` is an index into the methods and is negative when nothing is recommended, so
        // then no row is bold. The name is escaped here because it reaches the page without
        // passing through TableRow.
        const std::string name =
            static_cast<int>(i) == advice.chosen ? "<b>" + Escaped(m.name) + "</b>" : Escaped(m.name);
        if (!m.available) {
            // A failed correction has its name and one cell across all other columns. With
            // controls there are 1 + 8 + 1 + 1 + 5 = 16 headings, so that cell spans 15; without
            // them it spans 14.
            html += Format("<tr><td>%s</td><td colspan=\"%d\">failed</td></tr>\n", name,
                           static_cast<int>(headings.size()) - 1);
            continue;
        }
        std::vector<std::string> cells = TestsCells(m.tests);
        // A negative count stands for one that is not defined. Passing a NaN to Readable gives it
        // the same dash as the other undefined values.
        cells.push_back(m.oppositeHits < 0 ? Readable(std::nan("")) : std::to_string(m.oppositeHits));
        if (controls)
            cells.push_back(Readable(m.zPrimeMedian));
        for (double v : {EstimatedFalseHits(m), EstimatedTrueHits(m), HitScore(m), BiasFamilyP(m)})
            cells.push_back(Readable(v));
        cells.push_back(Format("%d/%d", m.beyondBiasKept, m.beyondBias));
        const std::string row = TableRow(cells);
        // TableRow escapes its cells and would show the bold tags as text, so the name's cell is
        // put in by hand. The first four characters of the finished row are its "<tr>", which is
        // cut off and written again before that cell.
        html += "<tr><td>" + name + "</td>" + row.substr(4);
    }
    html += "</table>\n";
    // The lines under the advise command's table.
    const std::string text = AdviceTable(advice, controls);
    size_t notes = 0;
    // Skips the heading line and one line per method of the printed table: with five methods,
    // `notes` ends just after the sixth line break. This relies on AdviceTable giving every method
    // exactly one line. A text that ends sooner gives npos, and then nothing is added.
    for (size_t line = 0; line < advice.methods.size() + 1 && notes != std::string::npos; ++line) {
        notes = text.find('\n', notes);
        if (notes != std::string::npos)
            ++notes;
    }
    return html + (notes == std::string::npos ? std::string() : Paragraphs(text.substr(notes)));
}

std::string PlateQualityHtml(const std::vector<PlateQuality>& plates, double zPrimeThreshold)
{
    std::string html = TableStart({"plate", "neg mean", "neg sd", "neg cv%", "pos mean", "pos sd", "pos cv%",
                                   "Z'", "SSMD", "S/B", "flag"});
    for (const PlateQuality& q : plates) {
        // The plate's number, nine figures and the flag fill the eleven columns above, in that
        // order.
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
            // The reasons are joined inside the brackets, as in "flagged (Z', reversed)". A plate
            // that is not flagged keeps an empty cell, so every row has the same number of cells.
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

}  // namespace

// Goes through the source once, so the ampersand of an entity just written is not escaped again:
// a<b & c becomes a&lt;b &amp; c. Single quotes stay as they are, so an attribute that takes this
// text must stand in double quotes.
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

// Writes the image tag with its data still missing and puts the image on the section's list with
// the place where the data belongs. WriteSections encodes the images later and fills the places.
// Until then a section's HTML may only grow at its end, since text put in earlier would shift the
// remembered places.
bool AddPngImage(const Picture& picture, const std::string& alt, ReportSection& section, std::string& error)
{
    QImage image = PictureImage(picture, 1);
    if (image.isNull()) {
        error = Format("The picture %s cannot be drawn: its %d x %d pixels cannot be held in memory.", alt,
                       picture.width, picture.height);
        return false;
    }
    section.html += Format("<img alt=\"%s\" width=\"%d\" height=\"%d\" src=\"data:image/png;base64,",
                           Escaped(alt), picture.width, picture.height);
    // The place is the length of the HTML right after "base64,", so it must be taken before the
    // closing quote is added on the next line.
    section.pictures.push_back({std::move(image), alt, section.html.size()});
    section.html += "\">\n";
    return true;
}

// Runs the writers in the order given, encodes all their pictures together, then joins the HTML
// and the commands in that same order. After a failure while joining, `html` and `commands` may
// already hold the earlier sections, so they are of use only when this returns true.
bool WriteSections(const ReportScreen& screen, std::span<const ReportSectionWriter> parts, std::string& html,
                   std::string& commands, std::string& error)
{
    // Sized once and not resized afterwards, because pointers to the pictures inside the sections
    // are taken below.
    std::vector<ReportSection> sections(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i](screen, sections[i], error))
            return false;
    // Each picture is encoded on a thread of its own: a PNG encoder runs on
    // one thread, so this is where pictures cost time.
    std::vector<ReportSection::PendingPicture*> pictures;
    // The pointers are gathered after every writer is done. A picture added later could move its
    // section's list in memory and leave them dangling.
    for (ReportSection& section : sections)
        for (ReportSection::PendingPicture& picture : section.pictures)
            pictures.push_back(&picture);
    // Each picture has a slot of its own, made before the threads start, so they write to separate
    // strings and need no lock.
    std::vector<std::string> encoded(pictures.size());
    ThreadPool::Shared().Run(pictures.size(), [&](size_t k) {
        const std::string png = ImagePng(pictures[k]->image);
        // A picture that cannot be encoded leaves its slot empty. The loop after the run finds it
        // and gives the reason there, so the threads do not share `error`.
        if (png.empty())
            return;
        const QByteArray base64 = QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64();
        encoded[k].assign(base64.constData(), static_cast<size_t>(base64.size()));
    });
    size_t next = 0;
    for (ReportSection& section : sections) {
        // Put in from the last, so the places of the earlier ones hold.
        const size_t first = next;
        // The pictures stand in one list in the order of the sections, so `next` cuts out this
        // section's share: after a section with two pictures, the next one's share starts at 2.
        next += section.pictures.size();
        // With `first` 2 and `next` 4 this visits 3 and then 2. The test comes before the
        // decrement takes effect in the body, so a share that starts at 0 ends without the
        // unsigned index being used below zero.
        for (size_t k = next; k-- > first;) {
            if (encoded[k].empty()) {
                const QImage& image = pictures[k]->image;
                error = Format("The picture %s cannot be drawn: its %d x %d pixels cannot be held in memory.",
                               pictures[k]->alt, image.width(), image.height());
                return false;
            }
            section.html.insert(pictures[k]->at, encoded[k]);
        }
        html += section.html;
        commands += section.commands;
    }
    return true;
}

// What the headings call each of the advisor's corrections.
std::string CorrectionPhrase(const std::string& method)
{
    // The normalisations bring their own phrase. The other two corrections are named here, and any
    // other method is called by its own name.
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
    // The name passed on begins with a dot, so the call goes one step deep: -a.mtr becomes
    // ./-a.mtr and is then checked for quoting like any other name.
    if (!name.empty() && name[0] == '-')
        return ShellWord("./" + name);
    // An empty name is not plain and comes out as two single quotes, which keeps its place as an
    // argument. The cast is needed because isalnum is undefined for negative values, which a plain
    // char can have for bytes outside ASCII.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c))
               || std::string_view("._-+,:@%/=").find(c) != std::string_view::npos;
    });
    if (plain)
        return name;
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so a quote in the name closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : name)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// A number as the page shows it, for reading: `significant` digits, a whole
// number from 10^significant on (no exponent for a large raw value), and a
// dash for a value that is not defined. The files the printed commands write
// keep every digit.
std::string Readable(double value, int significant)
{
    if (std::isnan(value))
        return "\u2013";
    // With three digits the limit is 10^3, so 1234.6 is shown as 1235 and 12.345 goes on to
    // AppendGeneral. An infinity is kept out of this branch and goes there as well.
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

// Every cell is taken as plain text, so markup in one would show as text on the page.
// AdviceTableHtml cuts the opening "<tr>" off by its length, so the row must go on beginning with
// exactly that.
std::string TableRow(const std::vector<std::string>& cells)
{
    std::string html = "<tr>";
    for (const std::string& cell : cells)
        html += "<td>" + Escaped(cell) + "</td>";
    return html + "</tr>\n";
}

// The lines of a text as paragraphs; lines indented by two blanks as the
// items of a list under the line before them.
std::string Paragraphs(const std::string& text)
{
    // The list is opened before its first item and closed before the next line that is not one. A
    // line "Notes:" followed by "  a" and "  b" gives a paragraph and then one list of two items.
    // Each line is escaped here, so the text must be plain.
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
        // The two blanks only mark the item and are cut off; deeper indentation stays in its text.
        html += item ? "<li>" + Escaped(words.substr(2)) + "</li>\n" : "<p>" + Escaped(words) + "</p>\n";
    }
    // A text that ends with an item has no further line to close the list, so it is closed here.
    return html + (inList ? "</ul>\n" : "");
}

// ---- the parts of the page ----

// Where the evidence is thin, the page says so before anything else.
bool CautionSection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    // The reasons are collected first so that a screen without any gets no empty box. One screen
    // can give several, and each stands on its own.
    std::vector<std::string> cautions;
    if (screen.assay.P < kFewPlates)
        cautions.push_back(Format(
            "This screen has only %d plate%s: the systematic-error tests have few hits to count per row, "
            "column and ring, and the well correction and the background removal, which read every well "
            "position across the plates, have little to go on. Read the advisor's recommendation as a hint, "
            "not as a verdict.",
            screen.assay.P, screen.assay.P == 1 ? "" : "s"));
    // A negative choice means that the advisor recommends nothing. Its reason is set into the
    // sentence, which brings the full stop; the warning below is taken as it is.
    if (screen.advice.chosen < 0)
        cautions.push_back("The correction advisor gives no recommendation: " + screen.advice.reason + ".");
    if (!screen.advice.warning.empty())
        cautions.push_back("The correction advisor warns: " + screen.advice.warning);
    // There are two ways to have no usable controls, and each gets its own words: a layout that
    // does not name both kinds, or no layout at all.
    if (!screen.controls)
        cautions.push_back(
            screen.hasLayout
                ? "The layout names no negative and positive controls both: the plate quality cannot be "
                  "judged, and the advisor cannot check that a correction keeps the controls apart."
                : "The screen has no layout, so every well counts as a sample: the plate quality cannot "
                  "be judged, and the advisor cannot check that a correction keeps the controls apart.");
    if (cautions.empty())
        return true;
    section.html = "<div class=\"caution\">\n<p><b>Caution</b></p>\n";
    for (const std::string& caution : cautions)
        section.html += Paragraphs(caution);
    section.html += "</div>\n";
    return true;
}

bool SummarySection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    const Assay& assay = screen.assay;
    // A missing well is held as a NaN among the values, so counting those gives the number without
    // any separate list.
    long long missing = 0;
    for (double v : assay.values)
        missing += std::isnan(v) ? 1 : 0;
    // Widened before the multiplication, so the product is not limited to the range of an int.
    const long long wells = static_cast<long long>(assay.P) * assay.Wells();
    std::string& html = section.html;
    html = "<h2>Screen summary</h2>\n" + TableStart({});
    html += LabelledRow("plates", std::to_string(assay.P));
    html += LabelledRow("format", PlateFormat(assay.R, assay.C));
    html += LabelledRow("wells", std::to_string(wells));
    // A screen without wells shows 0.00% instead of dividing by zero. For 10 plates of 384 wells
    // with 96 missing, the share is 96 of 3840, shown as 2.50%.
    html += LabelledRow(
        "missing wells",
        Format("%d (%.2f%%)", missing,
               wells == 0 ? 0.0 : 100.0 * static_cast<double>(missing) / static_cast<double>(wells)));
    // Without roles there is nothing to count and no layout to name, so these rows are left out.
    // Sample wells get no row of their own, and a kind with no wells is skipped.
    if (!screen.roles.empty()) {
        const std::pair<WellRole, const char*> kinds[] = {{WellRole::Negative, "negative control wells"},
                                                          {WellRole::Positive, "positive control wells"},
                                                          {WellRole::Empty, "empty wells"},
                                                          {WellRole::Other, "other wells"}};
        for (const auto& [role, label] : kinds) {
            const long long count = std::count(screen.roles.roles.begin(), screen.roles.roles.end(), role);
            if (count > 0)
                html += LabelledRow(label, std::to_string(count));
        }
        html += LabelledRow("layout", screen.layoutFile);
    }
    html += "</table>\n";
    return true;
}

bool OverviewBeforeSection(const ReportScreen& screen, ReportSection& section, std::string& error)
{
    bool shown = false;
    // The measured values have no common unit across screens, so this overview takes its colours
    // from the screen's own range. The one after the correction is drawn on a fixed range instead.
    if (!SectionOverview(screen.assay, screen.path, screen.name, "Screen overview before correction", true,
                         {}, shown, section, error))
        return false;
    // Only an overview the page shows: one too large to draw is left out of
    // the commands too.
    if (shown)
        section.commands =
            "# The screen overview before correction:\n"
            + Format("orvelle-batch render --overview --output before.png %s\n", ShellWord(screen.name));
    return true;
}

bool AdvisorSection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    const ApplicationSettings& given = screen.settings;
    section.html = Format(
        "<h2>Correction advisor</h2>\n<p>Every correction was run on the screen and its hits (beyond %.6g "
        "standard deviations, %s%s) tested for systematic error; a failed correction could not be run on "
        "this screen. The recommended one is in bold.</p>\n",
        static_cast<double>(kReportHitSigma), HitSideName(screen.threshold.side),
        given.UseLogTransform == 1 ? ", the screen's values log-transformed as the corrections read them"
                                   : "");
    section.html += AdviceTableHtml(screen.advice, screen.controls);
    section.commands = "# The correction advisor's table and every correction's assay:\n";
    // The limit comes from the constant that the sentence above quotes, so the printed command
    // counts hits as the page says. The options carry their own trailing blanks.
    section.commands +=
        Format("orvelle-batch advise --hit-z %.6g %s%s%s%s\n", static_cast<double>(kReportHitSigma),
               screen.inhibition, screen.log, screen.outliers, ShellWord(screen.name));
    return true;
}

bool OverviewAfterSection(const ReportScreen& screen, ReportSection& section, std::string& error)
{
    const AdvisedMethod& method = screen.method;
    // This is finished HTML, escaped here, because SectionOverview puts its note in unchanged.
    const std::string applied =
        "<p>The correction shown: <b>" + Escaped(method.name) + "</b>, " + Escaped(screen.why) + ".</p>\n";
    // Without a correction there is no second assay: the section points to the first overview and
    // prints no commands.
    if (screen.uncorrected) {
        section.html = "<h2>Screen overview without correction</h2>\n" + applied
                       + "<p>The screen is shown as it is: its overview is the one above.</p>\n";
        return true;
    }
    bool shown = false;
    // The values are the corrected ones, but the plate list and the layout are read beside the
    // original assay, whose path is passed. The false asks for the fixed range of -3 to 3.
    if (!SectionOverview(screen.corrected, screen.path, screen.correctedName,
                         "Screen overview after the " + CorrectionPhrase(method.name), false, applied, shown,
                         section, error))
        return false;
    // These commands are printed even when the overview was too large to show, because the
    // systematic-error and hit commands further down read the corrected assay they make.
    section.commands = Format("# The correction shown, %s, on its own:\n", method.name);
    section.commands += CorrectionCommands(method, screen.name, screen.log, screen.outliers,
                                           screen.settings.UseLogTransform == 1);
    // The overview and the hit list read the layout and the barcodes beside
    // the corrected assay.
    std::string& commands = section.commands;
    // At least one of the three holds inside this block, so `kept[0]` exists. With all of them the
    // line reads "the layout, the plate list and the annotation".
    if (screen.hasLayout || screen.hasPlateList || screen.hasAnnotation) {
        std::vector<std::string> kept;
        for (auto [has, what] :
             {std::pair{screen.hasLayout, "the layout"}, std::pair{screen.hasPlateList, "the plate list"},
              std::pair{screen.hasAnnotation, "the annotation"}})
            if (has)
                kept.emplace_back(what);
        std::string read = kept[0];
        for (size_t k = 1; k < kept.size(); ++k)
            read += (k + 1 == kept.size() ? " and " : ", ") + kept[k];
        commands += "# Its overview and hit list read " + read + " beside it:\n";
    }
    // The copies take the names derived from the corrected assay's own path, so that each file
    // stands beside that assay as it does beside the original.
    if (screen.hasLayout)
        commands += Format("cp %s %s\n", ShellWord(screen.layoutName),
                           ShellWord(FileNameOf(LayoutPathOf(method.resultPath))));
    if (screen.hasPlateList)
        commands += Format("cp %s %s\n", ShellWord(screen.plateListName),
                           ShellWord(FileNameOf(PlateListPathOf(method.resultPath))));
    if (screen.hasAnnotation)
        commands += Format("cp %s %s\n", ShellWord(screen.annotationName),
                           ShellWord(FileNameOf(AnnotationPathOf(method.resultPath))));
    if (shown) {
        section.commands +=
            "# The next draws the corrected assay on its own range; the page shows it on -3 to 3.\n";
        section.commands += Format("orvelle-batch render --overview --output after.png %s\n",
                                   ShellWord(screen.correctedName));
    }
    return true;
}

// The hits per row, column and edge of the raw and the corrected screen,
// tested for systematic error as orvelle-batch assess does.
bool SystematicErrorSection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    const Advice& advice = screen.advice;
    // The raw hits are counted afresh: FindHits marks them, SurfaceOf gathers them by well
    // position and TestHitSurface tests the result. The advisor's figures cannot stand in here,
    // since they may rest on log-transformed values.
    const SystematicErrorTests raw =
        TestHitSurface(SurfaceOf(FindHits(screen.assay, screen.roles, screen.threshold)));
    const auto none = std::find_if(advice.methods.begin(), advice.methods.end(),
                                   [](const AdvisedMethod& m) { return m.name == kNoCorrection; });
    std::string& html = section.html;
    html =
        "<h2>Systematic error</h2>\n<p>The screen and its corrected assay as orvelle-batch assess tests "
        "them: on the values as they stand in the files.";
    // The remark appears only where a reader would see two different counts for the same screen.
    // The test against end() has to come before `none` is read, as the advisor may have no such
    // row.
    if (screen.settings.UseLogTransform == 1 && none != advice.methods.end() && none->available
        && none->tests.hits != raw.hits)
        html += Format(
            " Its hits therefore count the screen's values before the log transformation: %d "
            "here, where the advisor's row &ldquo;none&rdquo;, on the log-transformed values, "
            "counts %d.",
            raw.hits, none->tests.hits);
    html += "</p>\n";
    std::vector<std::string> headings{"assay", "values"};
    headings.insert(headings.end(), std::begin(kTestsHeadings), std::end(kTestsHeadings));
    html += TableStart(headings);
    std::vector<std::string> cells{screen.name, "as measured"};
    for (std::string& cell : TestsCells(raw))
        cells.push_back(std::move(cell));
    html += TableRow(cells);
    // An uncorrected screen has one row, since a second would repeat it. For a corrected one, the
    // tests the advisor already made are shown instead of being run again.
    if (!screen.uncorrected) {
        cells = {screen.correctedName, "corrected"};
        for (std::string& cell : TestsCells(screen.method.tests))
            cells.push_back(std::move(cell));
        html += TableRow(cells);
    }
    html += "</table>\n";
    section.commands = "# The systematic-error tests:\n";
    // The assess command is given one assay or two, matching the rows of the table above.
    section.commands +=
        Format("orvelle-batch assess --hit-z %.6g %s%s%s%s\n", static_cast<double>(kReportHitSigma),
               screen.inhibition, screen.hasLayout ? "--layout " + ShellWord(screen.layoutName) + " " : "",
               ShellWord(screen.name), screen.uncorrected ? "" : " " + ShellWord(screen.correctedName));
    return true;
}

bool PlateQualitySection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    // Without both kinds of control there is nothing to judge. The section stays empty, and
    // CautionSection tells the reader why.
    if (!screen.controls)
        return true;
    const bool inhibition = screen.settings.InhibitionAssay == 1;
    // The same threshold goes to the assessment, the sentence and the line under the table, so the
    // flags agree with the text. The side of the hits is passed too, because whether controls are
    // reversed depends on the kind of assay.
    const std::vector<PlateQuality> quality =
        AssessPlateQuality(screen.assay, screen.roles, kDefaultZPrimeThreshold, screen.threshold.side);
    section.html = Format(
        "<h2>Plate quality</h2>\n<p>From the layout's controls; flagged are plates with a Z'-factor "
        "below %.6g (where two wells of each control give one), plates whose controls are reversed "
        "for an %s assay and plates whose controls do not separate from the noise of their sample "
        "wells.</p>\n",
        kDefaultZPrimeThreshold, inhibition ? "inhibition" : "activation");
    section.html += PlateQualityHtml(quality, kDefaultZPrimeThreshold);
    section.commands = "# The plate quality:\n"
                       + Format("orvelle-batch qc %s%s\n", screen.inhibition, ShellWord(screen.name));
    return true;
}

bool HitsSection(const ReportScreen& screen, ReportSection& section, std::string&)
{
    const AdvisedMethod& method = screen.method;
    const ApplicationSettings& given = screen.settings;
    int hitCount = 0;
    // The table is made before the sentence above it on the page, because making it fills
    // `hitCount`, which the sentence quotes.
    const std::string table =
        RankedHitTable(screen.hitCsv, screen.hitsName, screen.annotationColumns, hitCount);
    std::string& html = section.html;
    html = "<h2>Hits "
           + Escaped(screen.uncorrected ? "without correction" : "after the " + CorrectionPhrase(method.name))
           + "</h2>\n";
    html += Format(
        "<p>%d wells lie more than %.6g standard deviations %s their %s mean%s: the hits that the "
        "advisor's row &ldquo;%s&rdquo; counts.</p>\n",
        hitCount, static_cast<double>(kReportHitSigma), given.InhibitionAssay == 1 ? "below" : "above",
        screen.uncorrected ? "plate's" : "corrected plate's",
        screen.uncorrected && given.UseLogTransform == 1 ? ", the values log-transformed" : "",
        Escaped(method.name));
    html += table;

    std::string& commands = section.commands;
    commands += "# The hit list:\n";
    // A corrected assay was made from values already transformed where the settings ask for it, so
    // --no-log keeps the command from doing it twice. The uncorrected screen is read with the log
    // option of the report itself.
    commands += Format("orvelle-batch hits %s%s--hit-sigma %.6g --ranked %s %s\n",
                       screen.uncorrected ? screen.log : "--no-log ", screen.inhibition,
                       static_cast<double>(kReportHitSigma), ShellWord(screen.hitsName),
                       ShellWord(screen.correctedName));
    return true;
}

// Takes the commands that WriteSections has collected, so it can be called only after all the
// parts are written. It returns its HTML directly and adds no pictures or commands of its own.
std::string ReproductionSection(const ReportScreen& screen, const std::string& commands)
{
    const ApplicationSettings& given = screen.settings;
    std::string html =
        "<h2>How this report was made</h2>\n<p>Each part comes from these orvelle-batch commands, run in a "
        "directory that holds "
        + (screen.replicates != nullptr
               ? "the screen " + Escaped(screen.replicates->screenName)
                     + " and its assays, where the first commands write the assay " + Escaped(screen.name)
               : "the assay " + Escaped(screen.name));
    // The joining words depend on what follows: with a layout and a plate list the sentence reads
    // ", its layout as A and its plate list as B", and with a layout alone " and its layout as A".
    if (screen.hasLayout)
        html +=
            (screen.hasPlateList ? ", its layout as " : " and its layout as ") + Escaped(screen.layoutName);
    if (screen.hasPlateList)
        html += " and its plate list as " + Escaped(screen.plateListName);
    if (screen.hasAnnotation)
        html += ", with its annotation as " + Escaped(screen.annotationName);
    // The commands can hold quotes and ampersands from file names. They are escaped once here for
    // the whole block, so the sections keep them as plain text.
    html += ":</p>\n<pre>" + Escaped(commands) + "</pre>\n";
    // These settings are read from the same structure as the options in the commands, and a switch
    // counts as on only when it is exactly 1.
    html += Format(
        "<p>Settings: %s log transformation; the background evaluation and the well correction %s outliers "
        "beyond &plusmn;%.6g; hits in an %s assay.</p>\n",
        given.UseLogTransform == 1 ? "with" : "without",
        given.RemoveOutliers == 1 ? "leaving out" : "keeping", static_cast<double>(given.OutlierSigma),
        given.InhibitionAssay == 1 ? "inhibition" : "activation");
    return html;
}

}  // namespace orvelle::render
