// The layout of an assay for the quality computations.
#include "quality/AssayLayout.h"

#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/FileCause.h"
#include "io/Layout.h"

namespace orvelle {

namespace {

// Reads the layout of the assay; on a failure `faulty` is the file at fault,
// the assay (its header) or the layout.
bool ReadLayoutForAssay(const std::string& layoutPath, const std::string& assayPath, NumberScanner& scanner,
                        WellRoles& roles, std::string& error, std::string& faulty)
{
    Assay assay;
    faulty = assayPath;
    if (!ReadAssayHeader(scanner, FileNameOf(assayPath), assay, error))
        return false;
    faulty = layoutPath.empty() ? LayoutPathOf(assayPath) : layoutPath;
    if (!layoutPath.empty())
        return ReadLayoutFile(layoutPath, assay.P, assay.R, assay.C, roles, error,
                              PlateNumbersOf(assayPath, assay.P));
    std::optional<WellRoles> beside = LayoutOfAssay(assayPath, assay.P, assay.R, assay.C, error);
    if (!beside)
        return false;
    roles = std::move(*beside);
    return true;
}

}  // namespace

bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    Messages& messages)
{
    roles = {};
    std::optional<InputText> input = InputText::Open(assayPath);
    if (!input) {
        messages.FileWarning(assayPath, kNoInputFile, UnreadableCause(assayPath));
        return false;
    }
    NumberScanner scanner = input->Scanner();
    std::string error, faulty;
    if (ReadLayoutForAssay(layoutPath, assayPath, scanner, roles, error, faulty))
        return true;
    // On a terminal the message is headed by the file at fault: a missing
    // or broken layout is not the assay's.
    messages.FileWarning(faulty, error, {});
    return false;
}

}  // namespace orvelle
