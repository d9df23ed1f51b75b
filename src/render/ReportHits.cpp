// The report's heading from the screen's description, and its ranked hits.
#include "render/ReportHits.h"

#include <QByteArray>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/TextFormat.h"
#include "io/TableText.h"
#include "plates/Export.h"
#include "render/ReportSections.h"

namespace orvelle::render {

namespace {

// A hit list CSV larger than this is not put into the page; the printed
// command writes it.
constexpr size_t kLargestHitCsv = size_t(8) << 20;

// A cell of the list as the page shows it: a number rounded for reading
// (to `decimals` decimals, or with decimals below 0 to `significant`
// digits), any other text as it is.
std::string Number(std::string_view text, int decimals, int significant)
{
    const std::string cell(text);
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    if (cell.empty() || end == nullptr || *end != '\0')
        return cell;
    return decimals >= 0 ? Format("%.*f", decimals, value) : Readable(value, significant);
}

}  // namespace

std::string ReportHeading(const Description& description, const std::string& assayName)
{
    std::string title = description.Value("Title");
    if (title.empty())
        title = description.Value("Screen");
    if (title.empty())
        title = assayName;
    std::string html = "<h1>Screen report: " + Escaped(title) + "</h1>\n";
    if (description.empty())
        return html;
    html += "<p>The screen " + Escaped(assayName) + ", as its description tells it:</p>\n";
    for (const DescriptionSection& section : description.sections) {
        std::string rows;
        for (const DescriptionEntry& entry : section.entries)
            if (!entry.value.empty())
                rows += LabelledRow(entry.key, entry.value);
        if (rows.empty())
            continue;
        if (!section.name.empty())
            html += "<h3>" + Escaped(section.name) + "</h3>\n";
        html += TableStart({}) + rows + "</table>\n";
    }
    return html;
}

std::string RankedHitTable(const std::string& csv, const std::string& csvName, size_t annotationColumns,
                           int& hitCount)
{
    const std::vector<TextLine> lines = SplitLines(csv);
    hitCount = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
    // rank, plate, barcode, well, the annotation, the replicates' values,
    // then value, z and side.
    std::vector<std::string> headings =
        lines.empty() ? std::vector<std::string>() : SplitCells(lines[0].text, ',');
    for (std::string& heading : headings)
        heading = std::string(TextCellValue(heading));
    const size_t columns = headings.size();
    const size_t firstNumber = 4 + annotationColumns;
    std::string html = TableStart(headings);
    for (size_t k = 1; k < lines.size() && k <= kShownHits; ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, ',');
        std::vector<std::string> shown;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c + 2 == columns)
                shown.push_back(Number(cells[c], 2, 0));
            else if (c >= firstNumber && c + 1 < columns)
                shown.push_back(Number(cells[c], -1, 4));
            else
                // Barcodes and annotations are written guarded against
                // spreadsheet formulas.
                shown.emplace_back(TextCellValue(cells[c]));
        }
        html += TableRow(shown);
    }
    html += "</table>\n";
    std::string whole;
    if (csv.size() <= kLargestHitCsv) {
        const QByteArray base64 = QByteArray(csv.data(), static_cast<qsizetype>(csv.size())).toBase64();
        whole = "<a download=\"" + Escaped(csvName) + "\" href=\"data:text/csv;base64,"
                + std::string(base64.constData(), static_cast<size_t>(base64.size())) + "\">"
                + Escaped(csvName) + "</a>";
    }
    if (static_cast<size_t>(hitCount) > kShownHits)
        html += Format(
            "<p>The table shows the %d strongest of the %d hits, ranked by the size of their z-score. ",
            int(kShownHits), hitCount);
    else if (hitCount > 1)
        html += Format("<p>The table shows all %d hits, ranked by the size of their z-score. ", hitCount);
    else
        html += "<p>";
    html += whole.empty() ? Format(
                "The whole list (%d rows) is too large for this page; the hits command "
                "below writes it.</p>\n",
                hitCount)
                          : "The whole list, every digit, as CSV: " + whole + ".</p>\n";
    return html;
}

}  // namespace orvelle::render
