// Background approximation: an evaluated background replaced by the smooth
// surface that fits it best, a complete polynomial of total degree 4 in the
// column number x and the row number y of the well, fitted to every well by
// ordinary least squares through the normal equations. The fitted values are
// written as a .apr file with the layout of a .bgr file.
//
// The computation takes its input from OutputPath and OutputName (the
// evaluated background that the launcher hands over) and leaves the result's
// path and name there. It is named after the background: the name cut at its
// first '.', "_", AprCounter and ".apr" (assay_2-LOG.bgr gives
// assay_2-LOG_1.apr); the logarithmic transformation plays no part.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/ComputationWindow.h"
#include "core/Grid.h"

namespace orvelle {

// A dense matrix of doubles indexed from 1: element (i, j) for i = 1..rows,
// j = 1..columns, stored row after row.
using RealMatrix = Grid<double>;

// An integer vector indexed low..high.
class IntVector {
public:
    IntVector(long long low, std::vector<int> values) : low_(low), values_(std::move(values)) {}
    int& operator[](long long i) { return values_[size_t(i - low_)]; }
    int operator[](long long i) const { return values_[size_t(i - low_)]; }

private:
    long long low_;
    std::vector<int> values_;
};

// The number of terms of the surface.
inline constexpr int kSurfaceTerms = 15;
// The total degree of the surface in row and column.
inline constexpr int kSurfaceDegree = 4;

// The 15 terms of the surface at column x and row y, in this order:
// 1, x, y, x^2, xy, y^2, x^3, x^2 y, x y^2, y^3, x^4, x^3 y, x^2 y^2, x y^3, y^4.
// Each is a product of whole numbers; it is exact as a double (and the same
// double as the integer product) for every plate up to 9741 rows or columns.
void SurfaceTerms(int x, int y, double (&terms)[kSurfaceTerms]);

// C = A B for A of m x k and B of k x p; every element of C starts at 0.0 and
// receives the products A(i, l) B(l, j) for l = 1..k in increasing order.
// C must be another matrix than A and B; it is resized to m x p.
void MultiplyMatrices(int m, int k, int p, const RealMatrix& A, const RealMatrix& B, RealMatrix& C);

// The numerical error report: three lines on the context's error stream
// ("Numerical Recipes run-time error...", the message, "...now exiting to
// system..."), then the message shown to the user. The program goes on.
void ReportNumericalError(ComputationContext& context, std::string_view message);

// Allocates an integer vector indexed low..high, zero-filled. When it cannot
// be allocated: reports "allocation failure in ivector()", sets
// ApproximationErrorFlag to 1 and returns nothing.
std::optional<IntVector> ivector(ComputationContext& context, long long low, long long high);

enum class SolveResult {
    Solved,
    Singular,       // a pivot came out exactly 0.0; a is partly reduced
    NoWorkStorage,  // a work vector could not be allocated; a and b untouched
};

// Gauss-Jordan elimination with full pivoting. a (n x n) is replaced by its
// inverse and b (n x m) by the solutions of a s = b. In each step the pivot is
// the element of largest absolute value among the rows and columns not yet
// used, scanning rows and within a row columns in increasing order and taking
// every candidate at least as large as the largest so far (so among equal ones
// the last wins). Rows are exchanged in a and b to bring the pivot onto the
// diagonal; the column exchanges this stands for are undone at the end, last
// step first. A pivot of exactly 0.0 reports "gaussj: Singular Matrix" and
// returns at once.
SolveResult gaussj(ComputationContext& context, RealMatrix& a, int n, RealMatrix& b, int m);

class CApproximateBackground : public ComputationWindow {
public:
    // Clears ApproximationErrorFlag: a fresh approximation starts without a
    // solver error even when its progress window then cannot be created.
    explicit CApproximateBackground(ComputationContext& context);

protected:
    int Compute() override;
};

}  // namespace orvelle
