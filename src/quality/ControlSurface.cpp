// The loess surface through a plate's negative controls and its subtraction.
#include "quality/ControlSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/TextFormat.h"

namespace orvelle {

namespace {

// Fits a smooth background through the negative controls of each plate and subtracts it from the
// plate's wells. SubtractControlSurface first gathers the measured controls of all plates and
// refuses the assay if one plate's cover too few rows or columns, then picks one span for the
// whole assay by leave-one-out prediction, and only then changes values. The prediction and the
// final surface both go through LocalFit, with and without a control left out. Wells are numbered
// from 1 down the columns, so row and column come from the remainder and quotient of w - 1 by R.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The local linear fit at (r0, c0) through `controls`, leaving out the one
// at index `skip` (none when it is out of range). `distances` is scratch.
double LocalFit(const std::vector<ControlPoint>& controls, size_t skip, double r0, double c0, double span,
                std::vector<double>& distances)
{
    distances.clear();
    for (size_t k = 0; k < controls.size(); ++k)
        if (k != skip)
            distances.push_back(std::hypot(double(controls[k].row) - r0, double(controls[k].column) - c0));
    const size_t n = distances.size();
    if (n == 0)
        return kNaN;
    // The neighbourhood: a share `span` of the controls, and never fewer than
    // a plane needs beside the farthest one, which weighs nothing.
    const size_t q = std::clamp(size_t(std::ceil(span * double(n))), std::min<size_t>(n, 4), n);
    std::vector<double> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(q - 1), sorted.end());
    // With 10 controls and a span of 0.25, q = ceil(2.5) = 3 is raised to 4: h is the distance of
    // the fourth nearest control and, without ties, three keep a weight, just enough for a plane.
    const double h = sorted[q - 1];
    // The weighted moments, about the weighted mean position.
    double sw = 0.0, sr = 0.0, sc = 0.0, sy = 0.0;
    // h has been read by now, so the sorted copy can be overwritten. `distances` keeps the order
    // of the controls, which is what lets i pair each distance with its control.
    std::vector<double>& weights = sorted;  // reused: one weight per control left in
    size_t i = 0;
    for (size_t k = 0; k < controls.size(); ++k) {
        if (k == skip)
            continue;
        const double d = distances[i];
        double w = 0.0;
        // With h = 0 the ratio d / h is undefined, so only controls exactly at the position count.
        if (h == 0.0)
            w = d == 0.0 ? 1.0 : 0.0;
        else if (d < h) {
            // Halfway to h, u = 0.5 gives t = 0.875 and a weight of about 0.67.
            const double u = d / h;
            const double t = 1.0 - u * u * u;
            w = t * t * t;
        }
        weights[i++] = w;
        sw += w;
        sr += w * double(controls[k].row);
        sc += w * double(controls[k].column);
        sy += w * controls[k].value;
    }
    // Neighbours that all tie at distance h weigh nothing, and the means below would be 0 / 0.
    if (!(sw > 0.0))
        return kNaN;
    const double mr = sr / sw, mc = sc / sw, my = sy / sw;
    double srr = 0.0, scc = 0.0, src = 0.0, sry = 0.0, scy = 0.0;
    i = 0;
    for (size_t k = 0; k < controls.size(); ++k) {
        if (k == skip)
            continue;
        const double w = weights[i++];
        const double dr = double(controls[k].row) - mr, dc = double(controls[k].column) - mc;
        const double dy = controls[k].value - my;
        srr += w * dr * dr;
        scc += w * dc * dc;
        src += w * dr * dc;
        sry += w * dr * dy;
        scy += w * dc * dy;
    }
    // Relative to srr * scc this is one minus the squared weighted correlation of row and column,
    // so the limit does not depend on the size of the distances. Controls all in one row give srr
    // = 0 and fail the strict comparison too.
    const double det = srr * scc - src * src;
    // Controls on one line fix no plane: their weighted mean stands for it.
    if (!(det > 1e-9 * srr * scc))
        return my;
    // The moments are taken about the weighted means, so the plane passes through (mr, mc, my) and
    // only the two slopes of the 2 x 2 normal equations remain to be solved.
    const double slopeR = (sry * scc - scy * src) / det, slopeC = (scy * srr - sry * src) / det;
    return my + slopeR * (r0 - mr) + slopeC * (c0 - mc);
}

// The measured negative controls of plate p.
std::vector<ControlPoint> NegativeControls(const Assay& assay, const WellRoles& roles, int p)
{
    std::vector<ControlPoint> controls;
    if (roles.empty())
        return controls;
    const double* plate = assay.Plate(p);
    for (int w = 1; w <= assay.Wells(); ++w)
        if (roles.at(p, w) == WellRole::Negative && !std::isnan(plate[w - 1]))
            controls.push_back({(w - 1) % assay.R + 1, (w - 1) / assay.R + 1, plate[w - 1]});
    return controls;
}

// Whether the positions cover at least kControlSurfaceLines rows and columns.
template <class Positions>
bool Scattered(const Positions& positions, int R, int C)
{
    // Rows and columns are counted separately: controls at (1,1), (2,2) and (3,3) pass with three
    // of each, although LocalFit then falls back on their weighted mean. Index 0 is unused, as
    // positions start at 1.
    std::vector<unsigned char> rows(size_t(R) + 1, 0), columns(size_t(C) + 1, 0);
    int r = 0, c = 0;
    for (const auto& [row, column] : positions) {
        r += rows[size_t(row)] ? 0 : 1;
        c += columns[size_t(column)] ? 0 : 1;
        rows[size_t(row)] = columns[size_t(column)] = 1;
    }
    return r >= kControlSurfaceLines && c >= kControlSurfaceLines;
}

}  // namespace

Grid<double> ControlSurfaceOf(const std::vector<ControlPoint>& controls, int R, int C, double span)
{
    Grid<double> surface(R, C, kNaN);
    std::vector<double> scratch;
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c)
            surface.at(r, c) = LocalFit(controls, controls.size(), double(r), double(c), span, scratch);
    return surface;
}

// Reads the layout alone. A plate that passes here can still be refused by SubtractControlSurface,
// which counts only the controls that were measured.
bool ScattersNegativeControls(const WellRoles& roles)
{
    if (roles.empty())
        return false;
    std::vector<std::pair<int, int>> positions;
    for (int p = 1; p <= roles.P; ++p) {
        positions.clear();
        for (int w = 1; w <= roles.R * roles.C; ++w)
            if (roles.at(p, w) == WellRole::Negative)
                positions.emplace_back((w - 1) % roles.R + 1, (w - 1) / roles.R + 1);
        if (!Scattered(positions, roles.R, roles.C))
            return false;
    }
    return roles.P > 0;
}

bool SubtractControlSurface(Assay& assay, const WellRoles& roles, std::string& error, double* span)
{
    std::vector<std::vector<ControlPoint>> controls(size_t(assay.P));
    std::vector<std::pair<int, int>> positions;
    // All plates are checked before any value changes, so a refusal leaves the assay as it was.
    for (int p = 1; p <= assay.P; ++p) {
        std::vector<ControlPoint>& plate = controls[size_t(p - 1)];
        plate = NegativeControls(assay, roles, p);
        positions.clear();
        for (const ControlPoint& point : plate)
            positions.emplace_back(point.row, point.column);
        if (!Scattered(positions, assay.R, assay.C)) {
            error = Format(
                "Plate %d has its measured negative control (neg) wells on fewer than %d rows or "
                "%d columns: no control surface can be fitted through them",
                p, kControlSurfaceLines, kControlSurfaceLines);
            return false;
        }
    }
    // The span whose surface, fitted without a control, predicts it best;
    // of equal ones (within rounding of the controls' own spread) the
    // smoother.
    double mean = 0.0, count = 0.0;
    for (const std::vector<ControlPoint>& plate : controls)
        for (const ControlPoint& point : plate) {
            mean += point.value;
            count += 1.0;
        }
    mean /= count;
    double spread = 0.0;
    for (const std::vector<ControlPoint>& plate : controls)
        for (const ControlPoint& point : plate)
            spread += (point.value - mean) * (point.value - mean);
    const double rounding = 1e-12 * spread;
    double chosen = kControlSurfaceSpans[std::size(kControlSurfaceSpans) - 1];
    double best = std::numeric_limits<double>::infinity();
    std::vector<double> scratch;
    // Runs from the widest span to the narrowest, so a narrower one must beat the best so far by
    // more than `rounding`. Controls lying exactly on a plane are predicted equally well by each
    // span, and the widest is kept.
    for (size_t s = std::size(kControlSurfaceSpans); s-- > 0;) {
        const double candidate = kControlSurfaceSpans[s];
        double sum = 0.0;
        for (const std::vector<ControlPoint>& plate : controls)
            for (size_t k = 0; k < plate.size(); ++k) {
                const double e =
                    plate[k].value
                    - LocalFit(plate, k, double(plate[k].row), double(plate[k].column), candidate, scratch);
                sum += e * e;
            }
        // A nan prediction makes the sum nan, the comparison false and the candidate passed over;
        // if none wins, the widest span stays chosen.
        if (sum < best - rounding) {
            best = sum;
            chosen = candidate;
        }
    }
    // The surface is fitted to the copied control values, so subtracting in place cannot disturb
    // it. Control wells are corrected like the others, and unmeasured wells stay nan.
    for (int p = 1; p <= assay.P; ++p) {
        const Grid<double> surface = ControlSurfaceOf(controls[size_t(p - 1)], assay.R, assay.C, chosen);
        double* plate = assay.Plate(p);
        for (int w = 1; w <= assay.Wells(); ++w)
            plate[w - 1] -= surface.at((w - 1) % assay.R + 1, (w - 1) / assay.R + 1);
    }
    if (span != nullptr)
        *span = chosen;
    return true;
}

}  // namespace orvelle
