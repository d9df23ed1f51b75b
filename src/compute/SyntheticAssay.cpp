// Synthetic assay generation with a portable random generator.
#include "compute/SyntheticAssay.h"

#include <cmath>

#include "core/TextFormat.h"

namespace orvelle {

namespace {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in (0, 1).
    double Uniform() { return (static_cast<double>(Next() >> 11) + 0.5) / 9007199254740992.0; }
    // Standard normal by the Box-Muller transform.
    double Normal()
    {
        // The two declarators are evaluated in order, so u takes the first draw and v the second.
        // Uniform() adds 0.5 before dividing, so u is never 0 and the logarithm stays finite.
        const double u = Uniform(), v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    std::uint64_t state_;
};

}  // namespace

Assay MakeSyntheticAssay(const SyntheticAssayParameters& q)
{
    Assay assay;
    assay.P = q.plates;
    assay.R = q.rows;
    assay.C = q.columns;
    assay.values.assign(size_t(q.plates) * size_t(q.rows) * size_t(q.columns), 0.0);
    // One element more than there are wells, since the 1-based well number is the index; element 0
    // stays unused. Numbers outside the plate are ignored.
    std::vector<char> drifting(size_t(q.rows) * size_t(q.columns) + 1, 0);
    for (int w : q.driftWells)
        if (w >= 1 && w <= q.rows * q.columns)
            drifting[size_t(w)] = 1;

    // One generator serves all plates, so the nesting of the loops below fixes which draw each
    // well gets.
    Random random(q.seed);
    for (int p = 1; p <= q.plates; ++p) {
        for (int c = 1; c <= q.columns; ++c) {
            for (int r = 1; r <= q.rows; ++r) {
                // Wells count down the columns: with 8 rows, row 3 of column 2 is well 11.
                const int w = (c - 1) * q.rows + r;
                double v = q.base + q.noise * random.Normal();
                v += (r - 1) * q.rowEffect + (c - 1) * q.columnEffect;
                // A corner well gets the edge effect once.
                if (r == 1 || r == q.rows || c == 1 || c == q.columns)
                    v += q.edgeEffect;
                if (drifting[size_t(w)])
                    v += (p - 1) * q.drift;
                // At rate 0 no uniform is drawn, so turning hits on also changes the noise of
                // every later well.
                if (q.hitRate > 0 && random.Uniform() < q.hitRate)
                    v += q.hitEffect;
                assay.at(p, w) = v;
            }
        }
    }
    return assay;
}

std::string SyntheticAssayText(const Assay& assay)
{
    std::string text;
    text.reserve(assay.values.size() * 12 + 32);
    text += Format("%d %d %d\n", assay.P, assay.R, assay.C);
    // Wells are the outer loop here, plates the inner.
    for (int w = 1; w <= assay.Wells(); ++w) {
        for (int p = 1; p <= assay.P; ++p) {
            AppendFixed(text, assay.at(p, w), 4);
            text += p < assay.P ? '\t' : '\n';
        }
    }
    return text;
}

}  // namespace orvelle
