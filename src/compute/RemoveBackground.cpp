// Background removal: the corrected assay and its residual-background report.
#include "compute/RemoveBackground.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "compute/OutputGuard.h"
#include "compute/ParallelPlates.h"
#include "core/OrderedText.h"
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

int CRemoveBackground::Compute()
{
    std::optional<InputText> assayText;
    if (!OpenInput(settings_.InputPath, assayText))
        return 0;
    std::optional<InputText> backgroundText;
    if (!OpenInput(settings_.BackgroundPath, backgroundText))
        return 0;

    // The save dialog offers the checked files too; writing over one of them
    // would destroy it before it is read.
    const std::string outputPath = settings_.OutputPath;
    if (!SparesInputs(outputPath, {settings_.InputPath, settings_.BackgroundPath}))
        return 0;
    ResultFile output;
    if (!assayUnwritten_ && !OpenOutput(outputPath, output))
        return 0;
    std::string error;

    NumberScanner assayScanner = assayText->Scanner();
    Assay assay;
    if (!ReadHeader(assayScanner, assay))
        return 0;
    if (!ValuesPresent(assayScanner, assay))
        return 0;
    const int P = assay.P, R = assay.R, C = assay.C;
    const size_t cells = size_t(R) * size_t(C);
    // Per cell, row after row like the plate.
    std::vector<double> sumAll(cells, 0.0), sumClean(cells, 0.0);
    std::vector<int> hitPlateCount(cells, 0), lowHitPlateCount(cells, 0);
    std::vector<int> missingPlateCount(cells, 0);
    Step();

    NumberScanner backgroundScanner = backgroundText->Scanner();
    const std::string backgroundName = FileNameOf(settings_.BackgroundPath);
    SingleMatrix<double> background;
    int backgroundRows = 0, backgroundColumns = 0;
    if (!ReadSingleMatrixHeader(backgroundScanner, backgroundName, backgroundRows, backgroundColumns, error))
        return Fail(error);
    if (backgroundRows != R || backgroundColumns != C) {
        // The chosen file keeps a note of the mismatch, where it does not
        // stand in place of an older result.
        if (!assayUnwritten_) {
            output.File().Write(Format("Wrong Matrix parameters:\n Assay: %2d * %2d\nBackground: %2d * %2d\n",
                                       R, C, backgroundRows, backgroundColumns));
            CommitNote(output);
        }
        return Fail(kWrongMatrixParameters);
    }
    if (!ReadSingleMatrixValues(backgroundScanner, backgroundName, R, C, background, error))
        return Fail(error);
    // An infinite value would spread over its whole plate through the
    // second standardisation, and so over the whole assay. A missing
    // position (nan) leaves the wells there missing.
    for (size_t i = 0; i < cells; ++i)
        if (std::isinf(background.cells()[i]))
            return Fail(Format(
                "The background file %s holds \"%f\" at row %d, column %d: a "
                "background holding a value that is not a finite number cannot "
                "be removed.",
                backgroundName, background.cells()[i], int(i / size_t(C)) + 1, int(i % size_t(C)) + 1));

    if (!ReadValues(assayScanner, assay, 1.0))
        return 0;
    Step();

    // Each plate is standardised, freed of the background and standardised
    // again on its own, so the plates are shared out among the workers, a
    // round of them at a time; the counts and sums over the plates then run
    // plate after plate, as on one thread. The corrected plates take the
    // place of the input values.
    constexpr int kPlatesPerRound = 1024;
    for (int first = 1; first <= P; first += kPlatesPerRound) {
        const int last = std::min(P, first + kPlatesPerRound - 1);
        TransformPlates(assay, first, last, [&](int, PlateMatrix& corrected) {
            StandardizePlate(corrected);
            // The background as it stands in its file: neither transformed
            // nor standardised. Both tables run row after row.
            for (size_t i = 0; i < cells; ++i)
                corrected.cells()[i] -= background.cells()[i];
            StandardizePlate(corrected);
        });
        for (int p = first; p <= last; ++p) {
            if (context_.traceStream != nullptr)
                std::fputs(Format("Plate %4d\n", p).c_str(), context_.traceStream);
            const double* values = assay.Plate(p);  // well after well, down the columns
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < C; ++c) {
                    const size_t i = size_t(r) * size_t(C) + size_t(c);
                    const double v = values[size_t(c) * size_t(R) + size_t(r)];
                    if (std::isnan(v)) {
                        ++missingPlateCount[i];
                        continue;
                    }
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
        }
    }

    // A well that is a hit on every plate has no mean without hits: 0 / 0.
    // Missing wells count on neither side.
    std::vector<double> meanClean(cells), meanAll(cells);
    for (size_t i = 0; i < cells; ++i) {
        meanClean[i] = sumClean[i] / static_cast<double>(P - hitPlateCount[i] - missingPlateCount[i]);
        meanAll[i] = sumAll[i] / static_cast<double>(P - missingPlateCount[i]);
    }
    Step();

    if (assayUnwritten_) {
        RoundAsWritten(assay);
        *keptAssay_ = std::move(assay);
        return 1;
    }
    OutputFile& text = output.File();
    text.WriteInt(P, 2);
    text.Write(' ');
    text.WriteInt(R, 2);
    text.Write(' ');
    text.WriteInt(C, 2);
    // One line per well, formatted on the thread pool and written in order.
    FormatInOrder(
        cells, size_t(P), 1,
        [&](size_t begin, size_t end, std::string* texts) {
            std::string& lines = texts[0];
            for (size_t i = begin; i < end; ++i) {
                const int w = int(i) + 1;
                lines += '\n';
                for (int p = 1; p <= P; ++p) {
                    // Each well is this chunk's alone: its values may be
                    // replaced by the ones the file gives back.
                    if (keptAssay_ != nullptr)
                        AppendFixedAsRead(lines, assay.at(p, w));
                    else
                        AppendFixed(lines, assay.at(p, w));
                    lines += "  ";
                }
            }
        },
        [&](const std::string* texts) { text.Write(texts[0]); });
    Assay written = std::move(assay);
    assay = {};
    text.Write("\n\n Mean Background matrix without hits\n\n");
    WriteSingleMatrixValues(text, meanClean, R, C, "  ");
    text.Write("\n\n Mean Background matrix with hits\n\n");
    WriteSingleMatrixValues(text, meanAll, R, C, "  ");
    Step();
    text.Write("\n\n Hit sigma matrix \n\n");
    WriteSingleMatrixValues(text, lowHitPlateCount, R, C, "  ");

    if (!CommitOutput(output))
        return 0;
    if (keptAssay_ != nullptr)
        *keptAssay_ = std::move(written);
    return 1;
}

}  // namespace orvelle
