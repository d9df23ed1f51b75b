// Background removal: the corrected assay and its residual-background report.
#include "compute/RemoveBackground.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "compute/ParallelPlates.h"
#include "core/OrderedText.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"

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
    // Per position of the plate.
    Grid<double> sumAll(R, C, 0.0), sumClean(R, C, 0.0);
    Grid<int> hitPlateCount(R, C, 0), lowHitPlateCount(R, C, 0);
    Grid<int> missingPlateCount(R, C, 0);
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
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c)
            if (std::isinf(background.at(r, c)))
                return Fail(
                    Format("The background file %s holds \"%f\" at row %d, column %d: a "
                           "background holding a value that is not a finite number cannot "
                           "be removed.",
                           backgroundName, background.at(r, c), r, c));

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
            // nor standardised.
            for (int r = 1; r <= R; ++r)
                for (int c = 1; c <= C; ++c)
                    corrected.at(r, c) -= background.at(r, c);
            StandardizePlate(corrected);
        });
        for (int p = first; p <= last; ++p) {
            if (context_.traceStream != nullptr)
                std::fputs(Format("Plate %4d\n", p).c_str(), context_.traceStream);
            for (int r = 1; r <= R; ++r)
                for (int c = 1; c <= C; ++c) {
                    const double v = assay.at(p, (c - 1) * R + r);  // wells run down the columns
                    if (std::isnan(v)) {
                        ++missingPlateCount.at(r, c);
                        continue;
                    }
                    sumAll.at(r, c) += v;
                    if (v < -1.0 || v > 1.0) {
                        ++hitPlateCount.at(r, c);
                        if (v < -1.0)
                            ++lowHitPlateCount.at(r, c);
                    } else {
                        sumClean.at(r, c) += v;
                    }
                }
            Step();
        }
    }

    // A well that is a hit on every plate has no mean without hits: 0 / 0.
    // Missing wells count on neither side.
    Grid<double> meanClean(R, C), meanAll(R, C);
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c) {
            const int missing = missingPlateCount.at(r, c);
            meanClean.at(r, c) =
                sumClean.at(r, c) / static_cast<double>(P - hitPlateCount.at(r, c) - missing);
            meanAll.at(r, c) = sumAll.at(r, c) / static_cast<double>(P - missing);
        }
    Step();

    if (assayUnwritten_) {
        RoundAsWritten(assay);
        *keptAssay_ = std::move(assay);
        return 1;
    }
    OutputFile& text = output.File();
    WriteCorrectedAssayText(text, assay, " ", "  ", NanText::AsComputed,
                            keptAssay_ != nullptr ? &assay : nullptr);
    Assay written = std::move(assay);
    assay = {};
    text.Write("\n\n Mean Background matrix without hits\n\n");
    WriteSingleMatrixValues(text, meanClean, "  ");
    text.Write("\n\n Mean Background matrix with hits\n\n");
    WriteSingleMatrixValues(text, meanAll, "  ");
    Step();
    text.Write("\n\n Hit sigma matrix \n\n");
    WriteSingleMatrixValues(text, lowHitPlateCount, "  ");

    if (!CommitOutput(output))
        return 0;
    if (keptAssay_ != nullptr)
        *keptAssay_ = std::move(written);
    return 1;
}

}  // namespace orvelle
