// The computation frame: progress window, common opening, common messages.
#include "compute/ComputationWindow.h"

#include "compute/ResultName.h"
#include "core/TextFormat.h"

namespace orvelle {

ComputationWindow::ComputationWindow(ComputationContext& context, int progressRange)
    : context_(context), settings_(context.settings), progressRange_(progressRange)
{
}

ComputationWindow::~ComputationWindow() = default;

int ComputationWindow::Run()
{
    progress_ = context_.progressHost.CreateProgress(progressRange_);
    if (!progress_) {
        context_.messages.Warning(kCannotCreateWindow);
        return 0;
    }
    const int result = Compute();
    progress_.reset();
    return result;
}

void ComputationWindow::Step()
{
    if (progress_)
        progress_->Step();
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
        Fail(kNoInputFile);
        return false;
    }
    return true;
}

bool ComputationWindow::OpenOutput(const std::string& path, ResultFile& output)
{
    if (!output.Open(path)) {
        Fail(kCannotWrite);
        return false;
    }
    return true;
}

bool ComputationWindow::CommitOutput(ResultFile& output)
{
    std::string error;
    if (output.Commit(error))
        return true;
    Fail(error);
    return false;
}

bool ComputationWindow::SparesInputs(const std::string& output, std::initializer_list<std::string> inputs)
{
    return !RefuseOverwritingInput(context_.messages, output, inputs);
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

bool ComputationWindow::ValuesPresent(const NumberScanner& scanner, const Assay& assay)
{
    std::string error;
    if (AssayValuesMissing(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return false;
    }
    return true;
}

bool ComputationWindow::ReadValues(NumberScanner& scanner, Assay& assay, double logStart)
{
    std::string error;
    if (!ReadAssayValues(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return false;
    }
    if (settings_.UseLogTransform == 1)
        LogTransform(assay, logStart);
    return true;
}

bool ComputationWindow::OpenNumberedResult(const char* extension, int& counter, NumberedResult& result)
{
    if (!OpenInput(settings_.InputPath, result.input))
        return false;
    MakeResultName(settings_, extension, counter, true);
    const std::string& outputPath = settings_.OutputPath;
    if (!SparesInputs(outputPath, {settings_.InputPath}) || !OpenOutput(outputPath, result.output))
        return false;
    result.scanner = result.input->Scanner();
    if (!ReadHeader(result.scanner, result.assay) || !ValuesPresent(result.scanner, result.assay))
        return false;
    WriteSingleMatrixHeader(result.output.File(), result.assay.R, result.assay.C);
    return true;
}

}  // namespace orvelle
