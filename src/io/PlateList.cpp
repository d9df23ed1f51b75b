// The plate list kept beside an assay.
#include "io/PlateList.h"

#include <optional>
#include <string_view>

#include "core/TextFormat.h"
#include "io/Layout.h"
#include "io/TableText.h"
#include "io/TextFiles.h"

namespace orvelle {

// Turns plate records into CSV text and back, with one header line and the column order number,
// barcode, source. The list's path is the layout path with its ending swapped, so both share one
// stem. Reading goes from that path to lines, cells and records.
std::string PlateListPathOf(const std::string& assayPath)
{
    std::string path = LayoutPathOf(assayPath);
    return path.substr(0, path.size() - std::string_view(".layout.csv").size()) + ".plates.csv";
}

std::string PlateListText(const std::vector<PlateInfo>& plates)
{
    std::string text = "plate,barcode,source\n";
    for (const PlateInfo& plate : plates) {
        AppendInt(text, plate.plate);
        text += ',';
        AppendCsvCell(text, plate.barcode);
        text += ',';
        AppendCsvCell(text, plate.source);
        text += '\n';
    }
    return text;
}

std::vector<PlateInfo> ReadPlateInfo(const std::string& assayPath)
{
    std::vector<PlateInfo> plates;
    std::string error;
    const std::optional<std::string> text = ReadTextFile(PlateListPathOf(assayPath), error);
    if (!text)
        return plates;
    const std::vector<TextLine> lines = SplitLines(*text);
    // The first line that is not blank is taken as the header, unchecked.
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, ',');
        PlateInfo info;
        // One line without a number from 1 to 100000000 drops the whole list, not just that plate.
        if (cells.empty() || !ParseCount(cells[0], info.plate))
            return {};
        // Later cells may be missing: a line holding only 3 gives plate 3 with both texts empty.
        if (cells.size() > 1)
            info.barcode = cells[1];
        if (cells.size() > 2)
            info.source = cells[2];
        plates.push_back(std::move(info));
    }
    return plates;
}

}  // namespace orvelle
