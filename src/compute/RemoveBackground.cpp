// Background removal: the corrected assay and its residual-background report.
#include "compute/RemoveBackground.h"

#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "compute/OutputGuard.h"
#include "core/TextFormat.h"

namespace orvelle {

std::optional<std::string> CheckRemovalSelection(int assays, int backgrounds)
{
    if (assays < 1)
        return kCheckOneAssay;
    if (assays > 1)
        return kTooManyAssays;
    if (backgrounds < 1)
        return kCheckOneBackground;
    if (backgrounds > 1)
        return kTooManyBackgrounds;
    return std::nullopt;
}

namespace {

// One row of an R x C table (stored row after row) per line, each value
// followed by two blanks.
template <class T>
void AppendTable(std::string& text, const std::vector<T>& table, int R, int C)
{
    for (int r = 0; r < R; ++r) {
        text += '\n';
        for (int c = 0; c < C; ++c) {
            const T value = table[size_t(r) * size_t(C) + size_t(c)];
            if constexpr (std::is_same_v<T, int>)
                AppendInt(text, value);
            else
                AppendFixed(text, value);
            text += "  ";
        }
    }
}

}  // namespace

int CRemoveBackground::Compute()
{
    std::optional<InputText> assayText;
    if (!OpenInput(settings_.InputPath, assayText))
        return 0;
    std::optional<InputText> backgroundText = InputText::Open(settings_.BackgroundPath);
    if (!backgroundText)
        return Fail(kNoInputFile);

    // The save dialog offers the checked files too; writing over one of them
    // would destroy it before it is read.
    const std::string outputPath = settings_.OutputPath;
    if (RefuseOverwritingInput(context_.messages, outputPath,
                               {settings_.InputPath, settings_.BackgroundPath}))
        return 0;
    ReplacingOutput output;
    if (!output.Open(outputPath))
        return Fail(kCannotWrite);
    std::string& text = output.File().Buffer();
    std::string error;

    NumberScanner assayScanner = assayText->Scanner();
    Assay assay;
    if (!ReadHeader(assayScanner, assay))
        return 0;
    if (!ValuesPresent(assayScanner, assay))
        return 0;
    const int P = assay.P, R = assay.R, C = assay.C;
    const size_t cells = size_t(R) * size_t(C);
    PlateMatrix plate(R, C);
    // Per cell, row after row like the plate.
    std::vector<double> sumAll(cells, 0.0), sumClean(cells, 0.0);
    std::vector<int> hitPlateCount(cells, 0), lowHitPlateCount(cells, 0);
    Step();

    NumberScanner backgroundScanner = backgroundText->Scanner();
    const std::string backgroundName = FileNameOf(settings_.BackgroundPath);
    SingleMatrix<double> background;
    if (!ReadSingleMatrixHeader(backgroundScanner, backgroundName, background.rows,
                                background.columns, error))
        return Fail(error);
    if (background.rows != R || background.columns != C) {
        // The chosen file keeps a note of the mismatch.
        text += Format("Wrong Matrix parameters:\n Assay: %2d * %2d\nBackground: %2d * %2d\n", R, C,
                       background.rows, background.columns);
        if (!output.Commit(error))
            Fail(error);
        return Fail(kWrongMatrixParameters);
    }
    if (!ReadSingleMatrixValues(backgroundScanner, backgroundName, background, error))
        return Fail(error);
    // A value that is not a finite number would spread over its whole plate
    // through the second standardisation, and so over the whole assay.
    for (size_t i = 0; i < cells; ++i)
        if (!std::isfinite(background.values[i]))
            return Fail(Format("The background file %s holds \"%f\" at row %d, column %d: a "
                               "background holding a value that is not a finite number cannot "
                               "be removed.", backgroundName, background.values[i],
                               int(i / size_t(C)) + 1, int(i % size_t(C)) + 1));

    if (!ReadValues(assayScanner, assay, 1.0))
        return 0;
    Step();

    for (int p = 1; p <= P; ++p) {
        if (context_.traceStream != nullptr)
            std::fputs(Format("Plate %4d\n", p).c_str(), context_.traceStream);
        ExtractPlate(assay, p, plate);
        StandardizePlate(plate);
        // The background as it stands in its file: neither transformed nor
        // standardised. Both tables run row after row.
        for (size_t i = 0; i < cells; ++i)
            plate.values[i] -= background.values[i];
        StandardizePlate(plate);
        for (size_t i = 0; i < cells; ++i) {
            const double v = plate.values[i];
            sumAll[i] += v;
            if (v < -1.0 || v > 1.0) {
                ++hitPlateCount[i];
                if (v < -1.0)
                    ++lowHitPlateCount[i];
            } else {
                sumClean[i] += v;
            }
        }
        Step();
        // The input values of this plate are no longer needed: the corrected
        // plate takes their place.
        StorePlate(plate, assay, p);
    }

    // A well that is a hit on every plate has no mean without hits: 0 / 0.
    std::vector<double> meanClean(cells), meanAll(cells);
    for (size_t i = 0; i < cells; ++i) {
        meanClean[i] = sumClean[i] / static_cast<double>(P - hitPlateCount[i]);
        meanAll[i] = sumAll[i] / static_cast<double>(P);
    }
    Step();

    AppendInt(text, P, 2);
    text += ' ';
    AppendInt(text, R, 2);
    text += ' ';
    AppendInt(text, C, 2);
    for (int w = 1; w <= R * C; ++w) {
        text += '\n';
        for (int p = 1; p <= P; ++p) {
            AppendFixed(text, assay.at(p, w));
            text += "  ";
        }
        output.File().FlushIfLarge();
    }
    assay.values = {};
    text += "\n\n Mean Background matrix without hits\n\n";
    AppendTable(text, meanClean, R, C);
    text += "\n\n Mean Background matrix with hits\n\n";
    AppendTable(text, meanAll, R, C);
    Step();
    text += "\n\n Hit sigma matrix \n\n";
    AppendTable(text, lowHitPlateCount, R, C);

    if (!output.Commit(error))
        return Fail(error);
    return 1;
}

}  // namespace orvelle
