// Writing a screen's derived assays with the files kept beside them.
#include "screen/ScreenResults.h"

#include <functional>
#include <optional>

#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "plates/Import.h"

namespace orvelle {

std::vector<std::string> PathsBeside(const std::string& path)
{
    return {path, PlateListPathOf(path), LayoutPathOf(path)};
}

bool WriteAssayBeside(const std::string& path, const Assay& assay, const std::string& sourceAssay,
                      std::vector<std::string>& written, std::string& error)
{
    if (!WriteStreamedResult(
            path, [&](OutputFile& file) { WriteAssayText(file, assay); }, written, error))
        return false;
    // The files kept beside the source, copied as they are: the plate
    // numbers the layout names stay those of the plate list.
    for (const auto& [from, to] : {std::pair{PlateListPathOf(sourceAssay), PlateListPathOf(path)},
                                   std::pair{LayoutPathOf(sourceAssay), LayoutPathOf(path)}}) {
        if (!PathExists(from))
            continue;
        const std::optional<std::string> text = ReadTextFile(from, error);
        if (!text)
            return false;
        if (!WriteStreamedResult(
                to, [&](OutputFile& file) { file.Write(*text); }, written, error))
            return false;
    }
    return true;
}

}  // namespace orvelle
