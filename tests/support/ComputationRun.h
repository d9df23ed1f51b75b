// Runs computations in a test the way the launchers run them: settings as
// right after start-up writing into the test's directory, recorded messages
// and progress, and the streams of the trace and error lines. One object
// serves one test; its settings (the result counters among them), messages
// and progress carry over from one run to the next, as within one session.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "compute/ComputationWindow.h"
#include "support/Recording.h"

namespace orvelle::testing {

// Where the trace and error lines go: to the terminal (standard output and
// error), into temporary files that Trace() and Errors() read back, or
// nowhere.
enum class Streams { Terminal, Captured, None };

class ComputationRun {
public:
    explicit ComputationRun(const TempDir& dir, Streams streams = Streams::Terminal)
        : ComputationRun(dir.path().string(), streams)
    {
    }
    explicit ComputationRun(const std::string& workingDirectory, Streams streams = Streams::Terminal)
        : settings(StartupSettings(workingDirectory))
    {
        if (streams == Streams::Captured) {
            trace = std::tmpfile();
            errors = std::tmpfile();
            if (trace == nullptr || errors == nullptr)
                std::abort();
            captured_ = true;
        } else if (streams == Streams::None) {
            trace = nullptr;
            errors = nullptr;
        }
    }
    ~ComputationRun()
    {
        if (captured_) {
            std::fclose(trace);
            std::fclose(errors);
        }
    }
    ComputationRun(const ComputationRun&) = delete;
    ComputationRun& operator=(const ComputationRun&) = delete;

    // A computation of class T made from the context and `extra`, on the
    // assay `assay` (in InputPath and InputName) or on the result file
    // `result` (in OutputPath and OutputName, as approximation takes it).
    template <class T, class... Extra>
    int RunOnAssay(const std::string& assay, Extra&&... extra)
    {
        settings.InputPath = assay;
        settings.InputName = FileNameOf(assay);
        return RunAsSet<T>(std::forward<Extra>(extra)...);
    }
    template <class T, class... Extra>
    int RunOnResult(const std::string& result, Extra&&... extra)
    {
        SetOutput(result);
        return RunAsSet<T>(std::forward<Extra>(extra)...);
    }

    // A computation of class T made from the context and `extra`, with the
    // settings as they are.
    template <class T, class... Extra>
    int RunAsSet(Extra&&... extra)
    {
        ComputationContext context{settings, *shownTo, *progressHost, trace, errors};
        T computation(context, std::forward<Extra>(extra)...);
        return computation.Run();
    }

    // The file a computation writes under a name the user chose.
    void SetOutput(const std::string& path)
    {
        settings.OutputPath = path;
        settings.OutputName = FileNameOf(path);
    }

    // What the runs wrote so far to the captured streams.
    std::string Trace() const { return TextOf(trace); }
    std::string Errors() const { return TextOf(errors); }

    ApplicationSettings settings;
    RecordingMessages messages;
    RecordingProgressHost progress;
    std::FILE* trace = stdout;
    std::FILE* errors = stderr;
    // What the runs talk to: the recording doubles above, unless a test puts
    // doubles of its own in their place.
    Messages* shownTo = &messages;
    ProgressHost* progressHost = &progress;

private:
    std::string TextOf(std::FILE* stream) const { return captured_ ? StreamText(stream) : std::string(); }

    bool captured_ = false;
};

// The run of a computation that takes one assay and nothing else.
template <class T>
class AssayRun : public ComputationRun {
public:
    using ComputationRun::ComputationRun;
    int Run(const std::string& assay) { return RunOnAssay<T>(assay); }
};

}  // namespace orvelle::testing
