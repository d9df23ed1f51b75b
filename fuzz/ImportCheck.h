// What every import fuzz target checks once a reader has accepted its
// input: the measurements assemble into assays of P*R*C values, or are
// refused with a message; an assay's text reads back through the assay
// reader with the same values.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/AssayFile.h"
#include "plates/Import.h"

namespace orvelle {

inline void CheckAssembly(ImportedData& imported, const ReadImportAgain& readAgain,
                          const std::vector<FlagEntry>& flags = {})
{
    std::vector<ImportedAssay> assays;
    std::string error;
    if (!AssembleImport(imported, readAgain, 0, flags, "log.txt", assays, error)) {
        if (error.empty() || !assays.empty())
            std::abort();
        return;
    }
    for (const ImportedAssay& assay : assays) {
        const Assay& a = assay.assay;
        if (a.values.size() != size_t(a.P) * size_t(a.R) * size_t(a.C) || assay.plates.size() != size_t(a.P))
            std::abort();
        const std::string text = AssayText(a);
        NumberScanner scanner(text);
        Assay back;
        if (!ReadAssayHeader(scanner, "back.mtr", back, error)
            || !ReadAssayValues(scanner, "back.mtr", back, error))
            std::abort();
        for (size_t i = 0; i < a.values.size(); ++i)
            if (!(back.values[i] == a.values[i] || (std::isnan(back.values[i]) && std::isnan(a.values[i]))))
                std::abort();
    }
}

}  // namespace orvelle
