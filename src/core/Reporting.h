// How the numerical code tells the user something and shows its progress.
//
// The computations never talk to a window system. The desktop application
// implements these interfaces with message boxes and the progress window, the
// command-line tool with lines on standard error, and the tests with
// recording doubles.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace orvelle {

class Messages {
public:
    virtual ~Messages() = default;
    // A refusal or failure: a modal box with a warning icon in the application.
    virtual void Warning(std::string_view text) = 0;
    // A failure of the system about one file, outside the computation: it
    // cannot be opened, created or written completely (a missing folder, a
    // full disk, an I/O error). `text` is the message the application shows
    // as it is ("No Input File Open"). The command line names `file` (when
    // given) instead of the file being worked on and adds `cause` (when
    // given) after the text ("no such file"); by default only the text is
    // shown.
    virtual void FileWarning(std::string_view file, std::string_view text, std::string_view cause)
    {
        (void)file;
        (void)cause;
        Warning(text);
    }
    // A summary: a modal box with an information icon in the application.
    virtual void Information(std::string_view text) = 0;
};

// What a progress bar tells of a run after `steps` steps on a range of
// `maximum`, `elapsedSeconds` after it started: "step 2 of 5" while the steps
// stay within the range, then "step 7" (the bar starts over, the end is not
// known); and, within the range once a second has passed, the time left at
// the pace so far: "step 2 of 5, about 6 s left" ("about 3 min left" from a
// minute on). "starting" before the first step.
std::string ProgressStatus(long long steps, int maximum, double elapsedSeconds);

// The progress bar of one running computation.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void Step() = 0;
    // True once the user has asked the computation to stop. May be asked
    // from the thread that runs the computation while the user answers on
    // another.
    virtual bool StopRequested() const { return false; }
};

// Thrown from a computation's step once the user has asked it to stop. It
// unwinds the computation, and the launcher that runs it, without committing
// a result: every result file in the making is removed and the older files of
// those names stay as they were.
class ComputationStopped final : public std::exception {
public:
    const char* what() const noexcept override;
};

// What the desktop says once a computation has stopped at the user's request.
inline constexpr const char* kComputationStopped = "The computation was stopped; nothing was written.";

// Creates the progress window of a computation. Returns nullptr when the
// window cannot be created.
class ProgressHost {
public:
    virtual ~ProgressHost() = default;
    virtual std::unique_ptr<Progress> CreateProgress(int rangeMaximum) = 0;
};

// A host whose progress shows nothing: for callers that need no progress.
class SilentProgressHost final : public ProgressHost {
public:
    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override;
};

}  // namespace orvelle
