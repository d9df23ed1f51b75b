// The parts of the screen report, one function each.
//
// WriteScreenReport (Report.h) runs the computations once, gathers what
// they found in a ReportScreen and then walks its list of parts in page
// order: each part returns its HTML and the orvelle-batch commands that
// make what it shows, and the page's closing part ("How this report was
// made") prints those commands in the same order. A new part is one
// function of the ReportSectionWriter shape, which reads only the
// ReportScreen, and one line in the list in Report.cpp; the helpers below
// give it the page's one table style, its rounding and its escaping.
#pragma once

#include <QImage>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/SelectHits.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"
#include "quality/QualityComputations.h"
#include "quality/SystematicError.h"
#include "render/Picture.h"

namespace orvelle {
struct ApplicationSettings;
}  // namespace orvelle

namespace orvelle::render {

struct ReportReplicates;

// Everything the parts of a report read, made before the first part is
// written and left unchanged by them.
struct ReportScreen {
    // The caller's settings: the log transformation, the outliers and the
    // side of the hits the commands repeat.
    const ApplicationSettings& settings;
    std::string name;    // the assay's file name, as the printed commands name it
    std::string path;    // the assay in the report's folder, its plate list and layout beside it
    const Assay& assay;  // the screen as measured
    const WellRoles& roles;
    bool controls = false;  // the layout names negative and positive controls both
    bool hasLayout = false;
    bool hasPlateList = false;
    bool hasAnnotation = false;  // the wells' annotation the import kept beside the assay
    size_t annotationColumns = 0;
    std::string layoutFile;      // the name of the layout file the report was given or found
    std::string layoutName;      // the layout's name beside the assay, as the commands find it
    std::string plateListName;   // the plate list's name beside the assay
    std::string annotationName;  // the annotation's name beside the assay
    HitThreshold threshold;      // of the advisor and of the hit list
    const Advice& advice;
    const AdvisedMethod& method;  // the correction shown
    std::string why;              // why it is shown
    bool uncorrected = false;     // the correction shown is "none"
    const Assay& corrected;       // its values (the screen itself when uncorrected)
    std::string correctedName;    // the file name of the corrected assay
    std::string hitsName;         // the hit list's file name
    std::string hitCsv;           // the hit list, as the hits command writes it
    // The options every printed command repeats, each with a blank after it
    // when given: --no-log, the outlier settings, --no-inhibition.
    std::string log, outliers, inhibition;
    // The replicates the assay summarises, for a report of a screen; null
    // for a report of one assay.
    const ReportReplicates* replicates = nullptr;
};

// One part of the page: its HTML, and the orvelle-batch commands that
// reproduce what it shows, a line each (comment lines begin with '#'),
// empty when it shows nothing a command makes.
struct ReportSection {
    std::string html;
    std::string commands;
    // The pictures the part painted (AddPngImage), encoded as PNG once
    // every part is written, side by side on the shared pool, and put into
    // `html` at their places.
    struct PendingPicture {
        QImage image;
        std::string alt;
        size_t at = 0;  // where its data goes in `html`
    };
    std::vector<PendingPicture> pictures;
};

// Writes one part of the report into `section`. False, with the reason in
// `error`, when the part cannot be made (a picture that cannot be drawn):
// the report then fails and writes nothing.
using ReportSectionWriter = bool (*)(const ReportScreen& screen, ReportSection& section, std::string& error);

// The parts of the page, in its order.
bool CautionSection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool SummarySection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool OverviewBeforeSection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool AdvisorSection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool OverviewAfterSection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool SystematicErrorSection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool PlateQualitySection(const ReportScreen& screen, ReportSection& section, std::string& error);
bool HitsSection(const ReportScreen& screen, ReportSection& section, std::string& error);
// The closing part: the commands of every part before it, in their order,
// and the settings they ran with.
std::string ReproductionSection(const ReportScreen& screen, const std::string& commands);

// ---- the page's helpers ----

// The text with &, <, > and " as HTML entities.
std::string Escaped(std::string_view text);
// A number as the page shows it, for reading: `significant` digits, a whole
// number from 10^significant on (no exponent for a large raw value), and a
// dash for a value that is not defined. The files the printed commands write
// keep every digit.
std::string Readable(double value, int significant = 3);
// The one table style of the page: a heading row (none for a table whose
// rows are labelled), then rows of cells whose text is escaped here; the
// caller closes it with "</table>\n".
std::string TableStart(const std::vector<std::string>& headings);
std::string TableRow(const std::vector<std::string>& cells);
// A row whose label is its heading.
std::string LabelledRow(const std::string& label, const std::string& value);
// The lines of a text as paragraphs; lines indented by two blanks as the
// items of a list under the line before them.
std::string Paragraphs(const std::string& text);
// A file name as one word of a shell command.
std::string ShellWord(const std::string& name);
// What the headings call each of the advisor's corrections.
std::string CorrectionPhrase(const std::string& method);
// Paints the picture and adds it to the part's HTML as an inline PNG image
// with its alternative text; the image is encoded once every part is
// written (WriteSections), which is where a page with pictures spends its
// time. False, with a message, when its pixels cannot be allocated.
bool AddPngImage(const Picture& picture, const std::string& alt, ReportSection& section, std::string& error);
// Writes the parts of the page and gathers their HTML, with their pictures
// encoded on the shared pool, and their commands, in the parts' order. The
// first part that fails, in the page's order, fails the page.
bool WriteSections(const ReportScreen& screen, std::span<const ReportSectionWriter> parts, std::string& html,
                   std::string& commands, std::string& error);

}  // namespace orvelle::render
