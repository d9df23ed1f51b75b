// The frame every computation runs in.
//
// A launcher creates one computation object per input file, calls Run once
// and discards it. Run opens the progress window, calls Compute, closes the
// window and returns what Compute returned: 1 for success, 0 after a message
// (also when Compute throws: the message then gives the cause).
// When the user asks the computation to stop, its next step throws
// ComputationStopped out of Run: the results in the making are dropped.
// Once a result has been put in place the computation no longer stops but
// runs to its end, so that a set of results is never left half written.
// The common opening of Compute (open the input, name and create the result,
// read the assay) is offered here so each computation states only what
// differs.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/ApplicationSettings.h"
#include "core/Reporting.h"
#include "io/AssayFile.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"
#include "io/WellRoles.h"

namespace orvelle {

// What a computation talks to: the settings record, the user, the progress
// window, and the two streams of the few trace lines that the computations
// write (background removal's plate trace, the numerical error report).
struct ComputationContext {
    ApplicationSettings& settings;
    Messages& messages;
    ProgressHost& progressHost;
    std::FILE* traceStream = stdout;
    std::FILE* errorStream = stderr;
    // The files the command reads besides those a computation is handed in
    // the settings (a layout named by an option): no result may be one.
    InputFiles inputs = InputFiles();
};

// The common failure texts.
inline constexpr const char* kCannotCreateWindow = "Can't create a window with these attributes";
inline constexpr const char* kNoInputFile = "No Input File Open";
inline constexpr const char* kOutOfMemory = "There is not enough memory for this computation.";
// The refusal of the computations that compare plates with each other.
inline constexpr const char* kTooFewPlates = "Assay must containe more than 1 plate";

class ComputationWindow {
public:
    explicit ComputationWindow(ComputationContext& context, int progressRange = 5);
    virtual ~ComputationWindow();
    ComputationWindow(const ComputationWindow&) = delete;
    ComputationWindow& operator=(const ComputationWindow&) = delete;

    int Run();

    // Asks a computation that writes a corrected assay to leave its values
    // in `values` as well, each as the assay reader reads it back from the
    // file, so that a caller judging the result need not read the file
    // again. `values` is filled only when the computation succeeds; the
    // computations that write no corrected assay leave it alone.
    void KeepWrittenAssay(Assay* values) { keptAssay_ = values; }
    // Keeps the values as KeepWrittenAssay does, each as the file would give
    // it back, but writes no corrected assay (nor the reports that come with
    // it): for a caller that shows the values and keeps no file.
    void KeepAssayUnwritten(Assay* values)
    {
        keptAssay_ = values;
        assayUnwritten_ = values != nullptr;
    }
    // Gives the computation the values of its input assay, read once by the
    // caller as the file holds them (untransformed): ReadValues copies them
    // instead of reading the file again. The file is still opened and its
    // header read, so every refusal stays as it was.
    void ReadValuesFrom(const Assay* values) { givenAssay_ = values; }

    // Makes the wells of plate p that hold no sample missing (nan), so that
    // the plate's statistics and the fits leave them out.
    static void LeaveOutNonSamples(const WellRoles& roles, int p, PlateMatrix& plate);

protected:
    virtual int Compute() = 0;

    // One step of the progress bar; throws ComputationStopped when the user
    // has asked the computation to stop and none of its results is in place.
    void Step();
    // From now on the computation runs to its end: called once a result is
    // in place other than through CommitOutput.
    void ResultsWritten() { resultsWritten_ = true; }
    // Shows a warning and returns 0, so `return Fail(...)` ends a Compute.
    int Fail(std::string_view message);

    // Opens `path` for reading ("No Input File Open" when it cannot be).
    bool OpenInput(const std::string& path, std::optional<InputText>& input);
    // Starts the result `path` ("Can't write in that directory" when it
    // cannot be). Until CommitOutput the file of that name keeps its bytes.
    bool OpenOutput(const std::string& path, ResultFile& output);
    // Puts a complete result in place; a failed write is reported naming
    // the file, and the older file of that name stays as it was.
    bool CommitOutput(ResultFile& output);
    // Puts a note of a failure (a header alone, an empty report) in place
    // where no file of its name stands; an older result is kept instead.
    bool CommitNote(ResultFile& output);
    // Puts a whole set of results in place (OutputGuard.h); a failure is
    // reported naming the file, and every file of the set keeps its older
    // bytes.
    bool CommitOutputs(ResultSet& outputs);
    // False, after the message naming both files, when `output` is one of
    // the files the computation reads: `inputs` (each with the files kept
    // beside it) or the context's inputs.
    bool SparesInputs(const std::string& output, const InputFiles& inputs);
    // The file among those that `output` names, if any.
    std::optional<std::string> InputNamedBy(const std::string& output, const InputFiles& inputs) const;

    // Reads the header and then the values, each with its own message.
    bool ReadHeader(NumberScanner& scanner, Assay& assay);
    // False, after the message that reading the values would give, when the
    // rest of the file cannot hold the values its header announces: called
    // before the tables sized from the header are allocated.
    bool ValuesPresent(const NumberScanner& scanner, const Assay& assay);
    // Reads the values and, when UseLogTransform is 1, log-transforms them;
    // `untransformed`, when given, receives the values as the file holds them.
    bool ReadValues(NumberScanner& scanner, Assay& assay, double logStart = 1.0,
                    std::vector<double>* untransformed = nullptr);
    // The layout kept beside the input assay (empty roles when it has none).
    // False after its message when the layout cannot be read or does not fit.
    bool ReadLayout(const Assay& assay, WellRoles& roles);
    // The layout, then the values (logged from 1 when UseLogTransform is
    // 1): what a computation over the sample wells reads before it starts.
    bool ReadLayoutAndValues(NumberScanner& scanner, Assay& assay, WellRoles& roles);

    // An assay read into one numbered single-matrix result (.bgr, .hit, .sgm).
    struct NumberedResult {
        std::optional<InputText> input;
        NumberScanner scanner;
        ResultFile output;
        Assay assay;  // its header read and checked; the values not yet
    };
    // The common opening of such a computation: opens the input, names the
    // result after it (`extension`, `counter`, with the "-LOG" variant),
    // refuses a result that is the input itself, starts the result, reads
    // the assay's header, checks that the file can hold its values, and
    // writes the result's header, rows and columns as "%2d %2d". With
    // `layoutBeside` the layout that the result keeps beside it is checked
    // against the inputs too. False after its message.
    bool OpenNumberedResult(const char* extension, int& counter, NumberedResult& result,
                            bool layoutBeside = false);

private:
    // The settings record the computation was handed, and the run's own copy
    // of it (see HandBackChanges): taken when the computation is made, as
    // `taken_`, worked on by the computation alone, and its changes handed
    // back to `shared_` when the run ends, however it ends.
    ComputationContext& shared_;
    ApplicationSettings taken_;
    ApplicationSettings own_;

protected:
    // What the computation talks to: the caller's messages, progress and
    // streams, with the run's own copy of the settings; what it hands to
    // the computations it runs itself.
    ComputationContext context_;
    ApplicationSettings& settings_;
    Assay* keptAssay_ = nullptr;         // see KeepWrittenAssay
    bool assayUnwritten_ = false;        // see KeepAssayUnwritten
    const Assay* givenAssay_ = nullptr;  // see ReadValuesFrom

private:
    int progressRange_;
    std::unique_ptr<Progress> progress_;
    bool resultsWritten_ = false;
};

}  // namespace orvelle
