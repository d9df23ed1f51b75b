// The computation frame: progress window, common opening, common messages.
#include "compute/ComputationWindow.h"

#include <algorithm>

#include <exception>
#include <limits>
#include <new>

#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/ResultName.h"

namespace orvelle {

// Runs a computation behind a progress window and gives it shared steps for opening, checking,
// reading and committing files. The constructor copies the settings twice: the computation works
// on own_, while taken_ keeps the state at the start, and Run passes both to HandBackChanges when
// it ends. Run calls the derived Compute, which returns 0 on failure; the helpers warn the user
// themselves and return false, so Compute only has to return 0. Committing results sets
// resultsWritten_, after which Step no longer lets a stop request end the run.
ComputationWindow::ComputationWindow(ComputationContext& context, int progressRange)
    : shared_(context),
      taken_(context.settings),
      own_(context.settings),
      context_{
          own_,          context.messages, context.progressHost, context.traceStream, context.errorStream,
          context.inputs},
      settings_(own_),
      progressRange_(progressRange)
{
}

ComputationWindow::~ComputationWindow() = default;

int ComputationWindow::Run()
{
    // Its destructor runs on every way out of Run, the rethrown stop included, so changed settings
    // are handed back after failures too.
    struct HandBack {
        ComputationWindow& run;
        ~HandBack() { HandBackChanges(run.taken_, run.own_, run.shared_.settings); }
    } handBack{*this};

    progress_ = context_.progressHost.CreateProgress(progressRange_);
    if (!progress_) {
        context_.messages.Warning(kCannotCreateWindow);
        return 0;
    }
    int result = 0;
    // A computation that throws (no memory for its tables, a file system
    // error, a failed step on a worker thread) fails like any other: its
    // results that were not committed are discarded as the stack unwinds,
    // and the user is told why. One the user stopped goes on unwinding to
    // its launcher, which ends the command.
    try {
        // The order of the handlers matters: a stop must not be reported as a failure, and
        // bad_alloc, itself a std::exception, needs its own message.
        result = Compute();
    } catch (const ComputationStopped&) {
        progress_.reset();
        throw;
    } catch (const std::bad_alloc&) {
        result = Fail(kOutOfMemory);
    } catch (const std::exception& failure) {
        result = Fail(Format("The computation failed: %s.", failure.what()));
    }
    progress_.reset();
    return result;
}

void ComputationWindow::Step()
{
    // There is no progress object before Run creates it or after Run resets it; a step then does
    // nothing.
    if (!progress_)
        return;
    progress_->Step();
    // This throws through the caller, so whatever a computation holds across a step must be
    // released by destructors.
    if (!resultsWritten_ && progress_->StopRequested())
        throw ComputationStopped();
}

int ComputationWindow::Fail(std::string_view message)
{
    context_.messages.Warning(message);
    return 0;
}

bool ComputationWindow::OpenInput(const std::string& path, std::optional<InputText>& input)
{
    input = InputText::Open(path);
    if (!input) {
        context_.messages.FileWarning(path, kNoInputFile, UnreadableCause(path));
        return false;
    }
    return true;
}

bool ComputationWindow::OpenOutput(const std::string& path, ResultFile& output)
{
    if (!output.Open(path)) {
        context_.messages.FileWarning(path, kCannotWrite, UnwritableCause(path));
        return false;
    }
    return true;
}

bool ComputationWindow::CommitOutput(ResultFile& output)
{
    std::string error;
    if (output.Commit(error)) {
        resultsWritten_ = true;
        return true;
    }
    context_.messages.FileWarning({}, error, {});
    return false;
}

// Unlike CommitOutput, this leaves resultsWritten_ alone, so a note on its own does not keep the
// user from stopping the run.
bool ComputationWindow::CommitNote(ResultFile& output)
{
    std::string error;
    if (output.CommitNote(error))
        return true;
    Fail(error);
    return false;
}

bool ComputationWindow::CommitOutputs(ResultSet& outputs)
{
    std::string error;
    if (outputs.Commit(error)) {
        resultsWritten_ = true;
        return true;
    }
    Fail(error);
    return false;
}

// Call this before OpenOutput, so that an output path naming an input is refused before anything
// is opened for writing.
bool ComputationWindow::SparesInputs(const std::string& output, const InputFiles& inputs)
{
    const std::optional<std::string> input = InputNamedBy(output, inputs);
    if (!input)
        return true;
    Fail(OverwritingInputMessage(output, *input));
    return false;
}

std::optional<std::string> ComputationWindow::InputNamedBy(const std::string& output,
                                                           const InputFiles& inputs) const
{
    // The qualified name is needed, as a plain call would find this member. The computation's own
    // inputs are tried before those of the context.
    const std::optional<std::string> input = orvelle::InputNamedBy(output, inputs);
    return input ? input : orvelle::InputNamedBy(output, context_.inputs);
}

bool ComputationWindow::ReadHeader(NumberScanner& scanner, Assay& assay)
{
    std::string error;
    if (!ReadAssayHeader(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return false;
    }
    return true;
}

// Works on a copy of the scanner, so reading can go on from the same place. It compares lengths
// only: 10 values need at least 19 bytes, digits and separators, so a text that passes may still
// fail in ReadValues.
bool ComputationWindow::ValuesPresent(const NumberScanner& scanner, const Assay& assay)
{
    std::string error;
    if (AssayValuesMissing(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return false;
    }
    return true;
}

// A given assay of the same dimensions replaces the file's values, and the scanner then stays
// where it was. The header must have been read into `assay` first.
bool ComputationWindow::ReadValues(NumberScanner& scanner, Assay& assay, double logStart,
                                   std::vector<double>* untransformed)
{
    std::string error;
    if (givenAssay_ != nullptr && givenAssay_->P == assay.P && givenAssay_->R == assay.R
        && givenAssay_->C == assay.C) {
        // Copied on the pool, a range of values per thread.
        const size_t size = givenAssay_->values.size();
        assay.values.resize(size);
        const size_t parts = size < (size_t(1) << 20) ? 1 : size_t(ThreadPool::Shared().Threads());
        // Neighbouring ranges share their bounds, so none overlap or leave gaps: 10 values in 3
        // parts are split at 3 and 6.
        ThreadPool::Shared().Run(parts, [&](size_t k) {
            std::copy(givenAssay_->values.begin() + std::ptrdiff_t(size * k / parts),
                      givenAssay_->values.begin() + std::ptrdiff_t(size * (k + 1) / parts),
                      assay.values.begin() + std::ptrdiff_t(size * k / parts));
        });
    } else if (!ReadAssayValues(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return false;
    }
    if (untransformed != nullptr)
        untransformed->assign(assay.values.begin(), assay.values.end());
    // Comes after the copy to `untransformed`, which must hold the values before the logarithm.
    // With a logStart of 1.0 and a smallest value of -3, each x becomes log(x + 4).
    if (settings_.UseLogTransform == 1)
        LogTransform(assay, logStart);
    return true;
}

bool ComputationWindow::ReadLayout(const Assay& assay, WellRoles& roles)
{
    std::string error;
    std::optional<WellRoles> layout = LayoutOfAssay(settings_.InputPath, assay.P, assay.R, assay.C, error);
    if (!layout) {
        Fail(error);
        return false;
    }
    roles = std::move(*layout);
    return true;
}

bool ComputationWindow::ReadLayoutAndValues(NumberScanner& scanner, Assay& assay, WellRoles& roles)
{
    return ReadLayout(assay, roles) && ReadValues(scanner, assay, 1.0);
}

// Wells are numbered from 1 down each column, as ExtractPlate fills them: with 8 rows, row 1 of
// column 2 is well 9. NaN makes StandardizePlate pass over a well.
void ComputationWindow::LeaveOutNonSamples(const WellRoles& roles, int p, PlateMatrix& plate)
{
    if (roles.empty())
        return;
    int w = 0;
    for (int c = 1; c <= plate.columns(); ++c)
        for (int r = 1; r <= plate.rows(); ++r)
            if (!roles.IsSample(p, ++w))
                plate.at(r, c) = std::numeric_limits<double>::quiet_NaN();
}

bool ComputationWindow::OpenNumberedResult(const char* extension, int& counter, NumberedResult& result,
                                           bool layoutBeside)
{
    if (!OpenInput(settings_.InputPath, result.input))
        return false;
    // The output path is read only after this call, which settles the result's name.
    MakeResultName(settings_, extension, counter, true);
    const std::string& outputPath = settings_.OutputPath;
    if (!SparesInputs(outputPath, {settings_.InputPath})
        || (layoutBeside && !SparesInputs(LayoutPathOf(outputPath), {settings_.InputPath}))
        || !OpenOutput(outputPath, result.output))
        return false;
    result.scanner = result.input->Scanner();
    if (!ReadHeader(result.scanner, result.assay) || !ValuesPresent(result.scanner, result.assay))
        return false;
    // Only rows and columns are written, so the result holds a single matrix. The scanner now
    // stands at the first value, ready for ReadValues.
    WriteSingleMatrixHeader(result.output.File(), result.assay.R, result.assay.C);
    return true;
}

}  // namespace orvelle
