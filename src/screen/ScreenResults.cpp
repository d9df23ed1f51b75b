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

namespace {

bool WriteResult(const std::string& path, const std::function<void(OutputFile&)>& text,
                 std::vector<std::string>& written, std::string& error)
{
    ResultFile output;
    if (!output.Open(path)) {
        error = Format("%s: %s: %s", path, kCannotWrite, UnwritableCause(path));
        return false;
    }
    text(output.File());
    if (!output.Commit(error))
        return false;
    written.push_back(path);
    return true;
}

}  // namespace

std::vector<std::string> PathsBeside(const std::string& path)
{
    return {path, PlateListPathOf(path), LayoutPathOf(path)};
}

bool WriteAssayBeside(const std::string& path, const Assay& assay, const std::string& sourceAssay,
                      std::vector<std::string>& written, std::string& error)
{
    if (!WriteResult(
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
        if (!WriteResult(
                to, [&](OutputFile& file) { file.Write(*text); }, written, error))
            return false;
    }
    return true;
}

}  // namespace orvelle
