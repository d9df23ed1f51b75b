// Background approximation (.apr): the least-squares surface of degree 4.
#include "compute/ApproximateBackground.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/TextFormat.h"
#include "io/Layout.h"
#include "io/ResultName.h"

namespace orvelle {

void SurfaceTerms(int x, int y, double (&terms)[kSurfaceTerms])
{
    // Whole numbers multiplied as doubles: exact while the products stay below
    // 2^53, which covers every plate size in use many times over, and free of
    // the overflow that integer products would meet on a very long plate.
    const double X = x, Y = y;
    terms[0] = 1.0;
    terms[1] = X;
    terms[2] = Y;
    terms[3] = X * X;
    terms[4] = X * Y;
    terms[5] = Y * Y;
    terms[6] = X * X * X;
    terms[7] = X * X * Y;
    terms[8] = X * Y * Y;
    terms[9] = Y * Y * Y;
    terms[10] = X * X * X * X;
    terms[11] = X * X * X * Y;
    terms[12] = X * X * Y * Y;
    terms[13] = X * Y * Y * Y;
    terms[14] = Y * Y * Y * Y;
}

void MultiplyMatrices(int m, int k, int p, const RealMatrix& A, const RealMatrix& B, RealMatrix& C)
{
    if (&C == &A || &C == &B)
        throw std::invalid_argument("MultiplyMatrices: the product must not overwrite a factor");
    if (C.rows() != m || C.columns() != p)
        C = RealMatrix(m, p);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= p; ++j) {
            double sum = 0.0;
            for (int l = 1; l <= k; ++l)
                sum += A.at(i, l) * B.at(l, j);
            C.at(i, j) = sum;
        }
}

void ReportNumericalError(ComputationContext& context, std::string_view message)
{
    if (context.errorStream != nullptr) {
        std::string text = "Numerical Recipes run-time error...\n";
        text += message;
        text += "\n...now exiting to system...\n";
        std::fwrite(text.data(), 1, text.size(), context.errorStream);
        std::fflush(context.errorStream);
    }
    // Despite the last line the program goes on: the caller decides what
    // becomes of the computation.
    context.messages.Warning(message);
}

std::optional<IntVector> ivector(ComputationContext& context, long long low, long long high)
{
    try {
        if (high < low - 1)
            throw std::length_error("ivector: negative size");
        // high - low + 1 without overflow.
        const unsigned long long count =
            static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low) + 1ULL;
        if (count > std::vector<int>().max_size())
            throw std::length_error("ivector: too large");
        return IntVector(low, std::vector<int>(static_cast<size_t>(count), 0));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ReportNumericalError(context, "allocation failure in ivector()");
    context.settings.ApproximationErrorFlag = 1;
    return std::nullopt;
}

SolveResult gaussj(ComputationContext& context, RealMatrix& a, int n, RealMatrix& b, int m)
{
    std::optional<IntVector> indxc = ivector(context, 1, n);
    if (!indxc)
        return SolveResult::NoWorkStorage;
    std::optional<IntVector> indxr = ivector(context, 1, n);
    if (!indxr)
        return SolveResult::NoWorkStorage;
    std::optional<IntVector> ipiv = ivector(context, 1, n);
    if (!ipiv)
        return SolveResult::NoWorkStorage;

    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        int irow = 0, icol = 0;
        for (int j = 1; j <= n; ++j)
            if ((*ipiv)[j] != 1)
                for (int k = 1; k <= n; ++k)
                    if ((*ipiv)[k] == 0 && std::fabs(a.at(j, k)) >= big) {
                        big = std::fabs(a.at(j, k));
                        irow = j;
                        icol = k;
                    }
        // No candidate at all happens only when every one is not a number;
        // such a matrix has no usable pivot either.
        if (icol == 0) {
            ReportNumericalError(context, "gaussj: Singular Matrix");
            return SolveResult::Singular;
        }
        ++(*ipiv)[icol];
        if (irow != icol) {
            for (int l = 1; l <= n; ++l)
                std::swap(a.at(irow, l), a.at(icol, l));
            for (int l = 1; l <= m; ++l)
                std::swap(b.at(irow, l), b.at(icol, l));
        }
        (*indxr)[i] = irow;
        (*indxc)[i] = icol;
        if (a.at(icol, icol) == 0.0) {
            ReportNumericalError(context, "gaussj: Singular Matrix");
            return SolveResult::Singular;
        }
        const double pivinv = 1.0 / a.at(icol, icol);
        a.at(icol, icol) = 1.0;
        for (int l = 1; l <= n; ++l)
            a.at(icol, l) *= pivinv;
        for (int l = 1; l <= m; ++l)
            b.at(icol, l) *= pivinv;
        for (int ll = 1; ll <= n; ++ll)
            if (ll != icol) {
                const double dum = a.at(ll, icol);
                a.at(ll, icol) = 0.0;
                for (int l = 1; l <= n; ++l)
                    a.at(ll, l) -= a.at(icol, l) * dum;
                for (int l = 1; l <= m; ++l)
                    b.at(ll, l) -= b.at(icol, l) * dum;
            }
    }
    for (int l = n; l >= 1; --l)
        if ((*indxr)[l] != (*indxc)[l])
            for (int k = 1; k <= n; ++k)
                std::swap(a.at(k, (*indxr)[l]), a.at(k, (*indxc)[l]));
    return SolveResult::Solved;
}

CApproximateBackground::CApproximateBackground(ComputationContext& context) : ComputationWindow(context)
{
    settings_.ApproximationErrorFlag = 0;
}

int CApproximateBackground::Compute()
{
    // The evaluated background comes in through OutputPath and OutputName.
    std::optional<InputText> input;
    if (!OpenInput(settings_.OutputPath, input))
        return 0;
    const std::string backgroundName = settings_.OutputName;
    const std::string backgroundPath = settings_.OutputPath;
    MakeResultName(settings_, ".apr", settings_.AprCounter, false, true);
    const std::string outputPath = settings_.OutputPath;
    ResultFile output;
    // The layout beside the background passes on to the surface's own.
    if (!SparesInputs(outputPath, {backgroundPath})
        || !SparesInputs(LayoutPathOf(outputPath), {backgroundPath}) || !OpenOutput(outputPath, output))
        return 0;

    NumberScanner scanner = input->Scanner();
    std::string error;
    SingleMatrix<double> background;
    int R = 0, C = 0;
    if (!ReadSingleMatrixHeader(scanner, backgroundName, R, C, error))
        return Fail(error);
    if (MatrixValuesMissing(scanner, backgroundName, R, C, error))
        return Fail(error);
    WriteSingleMatrixHeader(output.File(), R, C);
    // The 15 terms of the surface are linearly dependent on a grid of fewer
    // than 5 rows or columns: the fit is not determined, and what rounding
    // lets the solver return is no approximation of anything.
    if (R < kSurfaceDegree + 1 || C < kSurfaceDegree + 1)
        return Fail(
            Format("The background %s is %d x %d (rows x columns): a surface of degree %d "
                   "needs at least %d rows and %d columns, so it is not approximated.",
                   backgroundName, R, C, kSurfaceDegree, kSurfaceDegree + 1, kSurfaceDegree + 1));

    const int N = R * C;
    const int T = kSurfaceTerms;
    if (!ReadSingleMatrixValues(scanner, backgroundName, R, C, background, error))
        return Fail(error);
    // A missing position (nan: no sample there on any plate) is left out of
    // the fit; the surface still gives it a value. Any other value that is
    // not a finite number would turn every fitted value into one.
    int fitted = 0;
    for (int i = 1; i <= R; ++i)
        for (int j = 1; j <= C; ++j) {
            const double value = background.at(i, j);
            if (std::isnan(value))
                continue;
            if (!std::isfinite(value))
                return Fail(
                    Format("The file %s holds \"%f\" at row %d, column %d: a background "
                           "holding a value that is not a finite number cannot be "
                           "approximated.",
                           backgroundName, value, i, j));
            ++fitted;
        }
    const int M = fitted;
    RealMatrix X, Xt, y, A, ones, r, q, f, everyPosition;
    try {
        X = RealMatrix(M, T);
        Xt = RealMatrix(T, M);
        if (M < N)
            everyPosition = RealMatrix(N, T);
        Step();
        y = RealMatrix(M, 1);
        A = RealMatrix(T, T);
        ones = RealMatrix(T, 1, 1.0);  // a second right-hand side; its solution is not used
        r = RealMatrix(T, 1);
        q = RealMatrix(T, 1);
        f = RealMatrix(N, 1);
        Step();
    } catch (const std::bad_alloc&) {
        return Fail(Format("The file %s announces %d x %d values, too many wells to approximate.",
                           backgroundName, R, C));
    } catch (const std::length_error&) {
        return Fail(Format("The file %s announces %d x %d values, too many wells to approximate.",
                           backgroundName, R, C));
    }

    double terms[kSurfaceTerms];
    int n = 0, k = 0;
    for (int i = 1; i <= R; ++i)
        for (int j = 1; j <= C; ++j) {
            const double value = background.cells()[size_t(k)];
            ++k;
            SurfaceTerms(j, i, terms);
            if (M < N)
                for (int t = 1; t <= T; ++t)
                    everyPosition.at(k, t) = terms[t - 1];
            if (std::isnan(value))
                continue;
            ++n;
            for (int t = 1; t <= T; ++t) {
                X.at(n, t) = terms[t - 1];
                Xt.at(t, n) = terms[t - 1];
            }
            y.at(n, 1) = value;
        }
    background = {};

    MultiplyMatrices(T, M, T, Xt, X, A);
    const SolveResult solved = gaussj(context_, A, T, ones, 1);
    // Either failure ends the run with the header alone in the result file
    // (where no older result stands): a partly reduced matrix is no
    // inverse, and what it would give is no fit.
    if (settings_.ApproximationErrorFlag == 1 || solved != SolveResult::Solved) {
        CommitNote(output);
        return 0;
    }
    Step();

    MultiplyMatrices(T, M, 1, Xt, y, r);
    MultiplyMatrices(T, T, 1, A, r, q);
    MultiplyMatrices(N, T, 1, M < N ? everyPosition : X, q, f);
    Step();

    // The fitted value of each of the N positions, row after row: the plate.
    f.Reshape(R, C);
    WriteSingleMatrixValues(output.File(), f, "  ");
    X = {};
    Xt = {};
    everyPosition = {};
    f = {};
    Step();
    if (!CommitOutput(output))
        return 0;
    // A background evaluated with a layout passes the roles of its
    // positions on to its surface, for the matrix window's marks.
    const std::optional<WellRoles> roles = LayoutOfAssay(backgroundPath, 1, R, C, error);
    if (roles && !roles->empty() && !WriteLayoutFile(LayoutPathOf(outputPath), *roles, error))
        return Fail(error);
    return 1;
}

}  // namespace orvelle
