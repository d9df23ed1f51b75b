// Hit selection (.hit).
#include "compute/SelectHits.h"

#include <algorithm>

#include "compute/ParallelPlates.h"
#include "core/TextFormat.h"
#include "io/ResultName.h"
#include "plates/Export.h"

namespace orvelle {

void CountPlateHits(const PlateMatrix& standardized, bool inhibition, double sigma, HitCountMatrix& hits)
{
    // A plate whose values are all equal has a standard deviation of 0 and
    // z-scores of 0 / 0, not a number. NaN compares false with anything, so
    // such a plate adds no hit on either side.
    const size_t cells = standardized.size();
    const std::span<int> counts = hits.cells();
    if (inhibition) {
        for (size_t i = 0; i < cells; ++i)
            if (standardized.cells()[i] < -sigma)
                ++counts[i];
    } else {
        for (size_t i = 0; i < cells; ++i)
            if (standardized.cells()[i] > sigma)
                ++counts[i];
    }
}

void WriteHitCounts(OutputFile& output, const HitCountMatrix& hits)
{
    WriteSingleMatrixValues(output, hits, "\t");
}

int CSelectHits::Compute()
{
    // The hit list is one of the results: checked before any is started.
    if (!hitListPath_.empty() && !SparesInputs(hitListPath_, {settings_.InputPath}))
        return 0;
    if (!rankedListPath_.empty() && !SparesInputs(rankedListPath_, {settings_.InputPath}))
        return 0;
    const bool listed = !hitListPath_.empty() || !rankedListPath_.empty();
    NumberedResult result;
    if (!OpenNumberedResult(".hit", settings_.HitCounter, result))
        return 0;
    NumberScanner& scanner = result.scanner;
    Assay& assay = result.assay;
    const int P = assay.P, R = assay.R, C = assay.C;

    HitCountMatrix hits(R, C);
    Step();

    // Controls and empty wells of a layout are no hits and take no part in
    // their plate's statistics; neither does a missing well.
    WellRoles roles;
    if (!ReadLayout(assay, roles))
        return 0;
    // The list gives each hit's value as measured: a copy of the values
    // before they are log-transformed, the values themselves otherwise.
    const bool logged = settings_.UseLogTransform == 1;
    std::vector<double> untransformed;
    if (!ReadValues(scanner, assay, 1.0, !listed || !logged ? nullptr : &untransformed))
        return 0;
    const double* measured = logged ? untransformed.data() : assay.values.data();
    std::vector<HitEntry> list;

    // Each plate is standardised and counted on its own, so the plates are
    // shared out in blocks among the workers, a round of them at a time,
    // each block with counts and a list of its own. The counts are whole
    // numbers, so their sum is the same in any order; the lists are joined
    // in plate order.
    const bool inhibition = settings_.InhibitionAssay == 1;
    const double sigma = static_cast<double>(settings_.HitSigma);
    constexpr int kPlatesPerRound = 1024;
    std::vector<std::vector<std::vector<HitEntry>>> roundLists;
    for (int first = 1; first <= P; first += kPlatesPerRound) {
        const int last = std::min(P, first + kPlatesPerRound - 1);
        const PlateBlocks blocks = SplitPlates(first, last, R * C);
        std::vector<HitCountMatrix> blockHits(blocks.count, HitCountMatrix(R, C));
        std::vector<std::vector<HitEntry>>& blockLists = roundLists.emplace_back(blocks.count);
        ForPlateBlocks(blocks, [&](size_t k) {
            PlateMatrix plate(R, C);
            for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
                ExtractPlate(assay, p, plate);
                LeaveOutNonSamples(roles, p, plate);
                StandardizePlate(plate);
                CountPlateHits(plate, inhibition, sigma, blockHits[k]);
                if (listed)
                    for (int c = 1; c <= C; ++c)
                        for (int r = 1; r <= R; ++r) {
                            const double z = plate.at(r, c);
                            if (inhibition ? z < -sigma : z > sigma) {
                                const int w = (c - 1) * R + r;
                                blockLists[k].push_back(
                                    {p, w, measured[size_t(p - 1) * size_t(R) * size_t(C) + size_t(w - 1)], z,
                                     inhibition});
                            }
                        }
            }
        });
        for (size_t k = 0; k < blocks.count; ++k) {
            const std::span<const int> counts = blockHits[k].cells();
            for (size_t i = 0; i < counts.size(); ++i)
                hits.cells()[i] += counts[i];
        }
        for (int p = first; p <= last; ++p)
            Step();
    }
    // A screen's list may hold millions of hits: joined once, at its size.
    size_t hitCount = 0;
    for (const auto& lists : roundLists)
        for (const std::vector<HitEntry>& blockList : lists)
            hitCount += blockList.size();
    list.reserve(hitCount);
    for (auto& lists : roundLists)
        for (std::vector<HitEntry>& blockList : lists) {
            list.insert(list.end(), blockList.begin(), blockList.end());
            blockList = {};
        }
    roundLists = {};
    Step();
    if (listed) {
        // The two lists of one selection are put in place together.
        std::string error;
        ResultSet lists;
        {
            ResultSet::Gathering gather(lists);
            if (!hitListPath_.empty()
                && !WriteHitList(hitListPath_, settings_.InputPath, P, R, C, list, error))
                return Fail(error);
            if (!rankedListPath_.empty()
                && !WriteRankedHitList(rankedListPath_, settings_.InputPath, P, R, C, list, replicates_,
                                       error))
                return Fail(error);
        }
        if (!lists.Commit(error))
            return Fail(error);
        ResultsWritten();
    }

    WriteHitCounts(result.output.File(), hits);
    assay.values = {};
    Step();
    return CommitOutput(result.output) ? 1 : 0;
}

}  // namespace orvelle
