// The layout of an assay for the quality computations.
#include "quality/AssayLayout.h"

#include "compute/AssayFile.h"
#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"
#include "plates/Layout.h"

namespace orvelle {

bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    std::string& error)
{
    roles = {};
    std::optional<InputText> input = InputText::Open(assayPath);
    if (!input) {
        error = Format("%s: %s", assayPath, kNoInputFile);
        return false;
    }
    NumberScanner scanner = input->Scanner();
    Assay assay;
    if (!ReadAssayHeader(scanner, FileNameOf(assayPath), assay, error))
        return false;
    if (!layoutPath.empty())
        return ReadLayoutFile(layoutPath, assay.P, assay.R, assay.C, roles, error,
                              PlateNumbersOf(assayPath, assay.P));
    std::optional<WellRoles> beside = LayoutOfAssay(assayPath, assay.P, assay.R, assay.C, error);
    if (!beside)
        return false;
    roles = std::move(*beside);
    return true;
}

}  // namespace orvelle
