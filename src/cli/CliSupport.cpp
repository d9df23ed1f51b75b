// Terminal messages, progress and option parsing of orvelle-batch.
#include "cli/CliSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"
#include "plates/ScreenFile.h"

namespace orvelle::cli {

namespace {

// One warning line: "orvelle-batch: FILE: TEXT", the line breaks of the text
// as spaces.
void WriteWarning(std::FILE* stream, std::string_view file, std::string_view text)
{
    std::string line = "orvelle-batch: ";
    // Without a file name the line is just "orvelle-batch: TEXT", with no stray colon.
    if (!file.empty()) {
        line += file;
        line += ": ";
    }
    for (char c : text)
        line += c == '\n' ? ' ' : c;
    line += '\n';
    std::fputs(line.c_str(), stream);
}

}  // namespace

// Names the assay in hand: the commands set subject before they run a computation.
void TerminalMessages::Warning(std::string_view text)
{
    ++warnings;
    WriteWarning(stream, subject, text);
}

// A file given here takes the place of subject; an empty one falls back to it. The text "cannot
// read" with the cause "no space" becomes "cannot read: no space".
void TerminalMessages::FileWarning(std::string_view file, std::string_view text, std::string_view cause)
{
    ++warnings;
    std::string line(text);
    if (!cause.empty()) {
        line += ": ";
        line += cause;
    }
    WriteWarning(stream, file.empty() ? std::string_view(subject) : file, line);
}

void TerminalMessages::Information(std::string_view text)
{
    // A string_view need not end in a null character, so the text is written by its length.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// What the terminal's last line holds, shared by the progress bar that draws it and the trace
// stream that has to clear it and put it back.
struct TerminalProgressHost::Line {
    std::FILE* stream;
    bool drawBar;
    std::string bar;  // the bar as last drawn, empty when none is shown
    // False while the last trace write left its line unfinished; clearing the line then would
    // erase that text.
    bool traceAtLineStart = true;

    void Draw(const std::string& text)
    {
        bar = text;
        std::fputs(bar.c_str(), stream);
        std::fflush(stream);
    }
    // Erases the bar on the terminal but keeps its text, from which WriteTrace redraws it. Nothing
    // is written when no bar is shown.
    void Clear()
    {
        if (bar.empty())
            return;
        // The carriage return goes to the start of the line, and the escape sequence erases from
        // there to its end.
        std::fputs("\r\033[K", stream);
        std::fflush(stream);
    }
};

namespace {

class TerminalProgress final : public Progress {
public:
    // A range of 0 or less becomes 1, because Draw divides by it. The first Draw shows the empty
    // bar before any step.
    TerminalProgress(TerminalProgressHost::Line& line, int range) : line_(line), range_(range > 0 ? range : 1)
    {
        Draw();
    }
    // Clear comes first, as it does nothing once the text is empty. Emptying the text then keeps
    // later trace lines from bringing the bar back.
    ~TerminalProgress() override
    {
        line_.Clear();
        line_.bar.clear();
    }
    void Step() override
    {
        // The bar wraps around like the window's progress bar does.
        position_ = position_ >= range_ ? 1 : position_ + 1;
        // Goes on past the range while position_ wraps: with a range of 10, the eleventh step
        // gives position 1 and 11 steps.
        ++steps_;
        Draw();
    }

private:
    void Draw()
    {
        constexpr int kWidth = 30;
        // Rounded down: position 5 of 12 fills 150 / 12 = 12 of the 30 cells. As position_ does
        // not exceed range_, the count of blanks below cannot go negative.
        const int filled = position_ * kWidth / range_;
        std::string bar = "\rComputation: please wait [";
        bar.append(size_t(filled), '#');
        bar.append(size_t(kWidth - filled), ' ');
        bar += "] ";
        // The step and the time left; the rest of an earlier, longer line is erased.
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
        bar += ProgressStatus(steps_, range_, elapsed.count());
        bar += "\033[K";
        line_.Draw(bar);
    }
    // Belongs to the host, which therefore has to outlive this object.
    TerminalProgressHost::Line& line_;
    int range_;
    int position_ = 0;
    long long steps_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Stands in when no bar is drawn, so that a computation can step without asking.
class NoProgress final : public Progress {
public:
    void Step() override {}
};

// The trace stream's writes: a trace line starts on the cleared line of the
// bar, and the bar comes back below it.
ssize_t WriteTrace(void* cookie, const char* data, size_t size)
{
    auto& line = *static_cast<TerminalProgressHost::Line*>(cookie);
    // Also guards data[size - 1] below, which needs at least one byte.
    if (size == 0)
        return 0;
    // A write that continues an unfinished line leaves the terminal line alone, or the beginning
    // of that line would be lost.
    if (line.traceAtLineStart)
        line.Clear();
    std::fwrite(data, 1, size, line.stream);
    line.traceAtLineStart = data[size - 1] == '\n';
    // The bar returns only after a finished line; after half a line it waits for the write that
    // ends it.
    if (line.traceAtLineStart && !line.bar.empty())
        std::fputs(line.bar.c_str(), line.stream);
    std::fflush(line.stream);
    return static_cast<ssize_t>(size);
}

}  // namespace

// Draws the bar only when standard error is a terminal, so a redirected log gets no escape
// sequences.
TerminalProgressHost::TerminalProgressHost() : TerminalProgressHost(stderr, isatty(STDERR_FILENO) != 0) {}

TerminalProgressHost::TerminalProgressHost(std::FILE* stream, bool drawBar)
    : line_(std::make_unique<Line>(Line{stream, drawBar, {}, true}))
{
}

// Closing flushes what is still buffered through WriteTrace, which uses line_. That member still
// exists here, as members are destroyed after this body.
TerminalProgressHost::~TerminalProgressHost()
{
    if (trace_ != nullptr)
        std::fclose(trace_);
}

std::unique_ptr<Progress> TerminalProgressHost::CreateProgress(int rangeMaximum)
{
    if (line_->drawBar)
        return std::make_unique<TerminalProgress>(*line_, rangeMaximum);
    return std::make_unique<NoProgress>();
}

// With no bar to protect, this is the plain stream. Otherwise a stream that writes through
// WriteTrace is made on the first call and reused; the host owns and closes it.
std::FILE* TerminalProgressHost::TraceStream()
{
    if (!line_->drawBar)
        return line_->stream;
    if (trace_ == nullptr) {
        cookie_io_functions_t functions{};
        functions.write = WriteTrace;
        trace_ = fopencookie(line_.get(), "w", functions);
        // Without the special stream, trace lines still come out, only without clearing the bar
        // first.
        if (trace_ == nullptr)
            return line_->stream;
        // Each line goes through at once, while its plate is being computed.
        std::setvbuf(trace_, nullptr, _IOLBF, 0);
    }
    return trace_;
}

Arguments::Arguments(int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i)
        args_.emplace_back(argv[i]);
}

// Moves on only when the name matches, so callers can try one name after another on the same
// argument. After "--" nothing matches.
bool Arguments::Flag(std::string_view name)
{
    if (!More() || optionsEnded_ || args_[size_t(index_)] != name)
        return false;
    ++index_;
    return true;
}

// Takes both "NAME VALUE" and "NAME=VALUE", consuming two arguments or one.
bool Arguments::Value(std::string_view name, std::string& value)
{
    if (!More() || optionsEnded_)
        return false;
    const std::string& arg = args_[size_t(index_)];
    if (arg == name) {
        // As the last argument the name has no value. Otherwise the next argument is taken even if
        // it begins with '-', so "--outlier-sigma -2" yields "-2".
        if (index_ + 1 >= static_cast<int>(args_.size()))
            throw UsageError{Format("option %s needs a value", name)};
        value = args_[size_t(index_) + 1];
        index_ += 2;
        return true;
    }
    // The '=' must follow the name directly, so a longer option with the same beginning does not
    // match. For "--hit-sigma=3" the name has 11 characters and substr(12) gives "3"; "--workdir="
    // gives an empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        ++index_;
        return true;
    }
    return false;
}

bool Arguments::Number(std::string_view name, double& value)
{
    std::string text;
    if (!Value(name, text))
        return false;
    if (!ParseNumber(text, value))
        throw UsageError{Format("option %s needs a number, not '%s'", name, text)};
    return true;
}

// Number alone lets infinities and nan through where the parser accepts them; this is the variant
// that refuses them.
bool Arguments::Finite(std::string_view name, double& value)
{
    if (!Number(name, value))
        return false;
    if (!std::isfinite(value))
        throw UsageError{
            Format("option %s needs a finite number, not %s", name, std::isnan(value) ? "nan" : "inf")};
    return true;
}

bool Arguments::Integer(std::string_view name, long long& value)
{
    std::string text;
    if (!Value(name, text))
        return false;
    if (!ParseInteger(text, value))
        throw UsageError{Format("option %s needs an integer, not '%s'", name, text)};
    return true;
}

bool Arguments::Single(std::string_view name, float& value)
{
    double number = 0;
    if (!Number(name, number))
        return false;
    // Written as a negated <= so that nan, which fails every comparison, is refused too. The test
    // precedes the cast because a double beyond the float range, such as 1e39, has no defined
    // conversion.
    if (!(std::fabs(number) <= FLT_MAX))
        throw UsageError{Format("option %s needs a finite number, not %s", name,
                                std::isnan(number) ? "nan" : "so large a one")};
    value = static_cast<float>(number);
    return true;
}

// ReadCommandLine asks this before the command's own options at each argument, so help works
// anywhere before "--" unless an earlier argument is refused first.
bool Arguments::HelpOrVersion(const char* help)
{
    if (Flag("--help") || Flag("-h")) {
        std::fputs(help, stdout);
        return true;
    }
    if (Flag("--version") || Flag("-V")) {
        PrintVersion();
        return true;
    }
    return false;
}

void SetThreads(const std::string& text)
{
    int threads = 0;
    if (!ThreadPool::ParseThreads(text.c_str(), threads))
        throw UsageError{
            Format("--threads needs a whole number from 1 to %d, not '%s'", ThreadPool::kMostThreads, text)};
    // Takes effect during parsing, before any computation starts, and for the whole process.
    ThreadPool::SetSharedThreads(threads);
}

// The last resort of every option chain: it consumes the current argument or throws. It reads that
// argument unchecked, so the caller must know there is one, as the loop in ReadCommandLine does.
void Arguments::Operand(std::vector<std::string>& operands)
{
    const std::string& arg = args_[size_t(index_)];
    // Only the first "--" is a separator; a later one is an ordinary operand.
    if (!optionsEnded_ && arg == "--") {
        optionsEnded_ = true;
        ++index_;
        return;
    }
    // --threads is taken by every command, before or after its name.
    std::string threads;
    if (Value("--threads", threads)) {
        SetThreads(threads);
        return;
    }
    // A lone "-" passes as an operand. A file name that begins with '-' has to come after "--".
    if (!optionsEnded_ && arg.size() > 1 && arg[0] == '-')
        throw UsageError{Format("unknown option '%s'", arg)};
    operands.push_back(arg);
    ++index_;
}

// An empty result tells the command to go on; a value is its exit status, 0 after help or version
// and 2 for a usage error. The option callback must consume an argument or throw, or the loop
// would not end.
std::optional<int> ReadCommandLine(std::string_view command, const char* help, int argc, char** argv,
                                   int first, const std::function<void(Arguments&)>& option,
                                   const std::function<void()>& check)
{
    try {
        Arguments args(argc, argv, first);
        while (args.More()) {
            if (args.HelpOrVersion(help))
                return 0;
            option(args);
        }
        if (check)
            check();
    } catch (const UsageError& error) {
        return ReportUsage(command, error);
    }
    return std::nullopt;
}

bool ScreenPickOption(Arguments& args, ScreenPick& pick)
{
    long long number = 0;
    const bool replicate = args.Integer("--replicate", number);
    // --channel is tried only when --replicate did not match, so number belongs to one of the two.
    if (!replicate && !args.Integer("--channel", number))
        return false;
    // 0 is refused because ScreenPick uses it for "not given"; the upper limit keeps the cast to
    // int exact.
    if (number < 1 || number > INT_MAX)
        throw UsageError{Format("%s needs a whole number from 1, not %d",
                                replicate ? "--replicate" : "--channel", number)};
    (replicate ? pick.replicate : pick.channel) = static_cast<int>(number);
    return true;
}

// An option whose bit is missing from taken is left unconsumed and returns false, so the caller's
// next reader sees it.
bool SettingOption(Arguments& args, ApplicationSettings& settings, unsigned taken)
{
    if ((taken & kNoLog) && args.Flag("--no-log"))
        settings.UseLogTransform = 0;
    else if ((taken & kNoOutliers) && args.Flag("--no-outliers"))
        settings.RemoveOutliers = 0;
    else if ((taken & kNoInhibition) && args.Flag("--no-inhibition"))
        settings.InhibitionAssay = 0;
    else
        return ((taken & kOutlierSigmaValue) && args.Single("--outlier-sigma", settings.OutlierSigma))
               || ((taken & kHitSigmaValue) && args.Single("--hit-sigma", settings.HitSigma));
    return true;
}

// With a null workdir, --workdir is not recognised here and ends in Operand as an unknown option.
void AssayArgument(Arguments& args, ScreenPick& pick, std::vector<std::string>& assays, std::string* workdir)
{
    if ((workdir == nullptr || !args.Value("--workdir", *workdir)) && !ScreenPickOption(args, pick))
        args.Operand(assays);
}

void RequireAssays(const std::vector<std::string>& assays, bool one)
{
    if (assays.empty())
        throw UsageError{"no assay file named"};
    if (one && assays.size() > 1)
        throw UsageError{"one assay file at a time: " + assays[1] + " is one too many"};
}

// Puts in the place of each screen operand the one assay that the pick leaves, and passes other
// operands by. Returns 0 to go on, 1 when a screen cannot be read and 2 when the pick fits no
// assay or several.
int OpenScreens(std::string_view command, const ScreenPick& pick, std::vector<std::string>& assays)
{
    bool screens = false;
    for (std::string& operand : assays) {
        if (!IsScreenPath(operand))
            continue;
        screens = true;
        Screen screen;
        std::string error;
        if (!ReadScreenFile(operand, screen, error)) {
            std::fprintf(stderr, "orvelle-batch: %s\n", error.c_str());
            return 1;
        }
        std::vector<const ScreenAssay*> fitting;
        // A pick of 0 fits everything. In a screen of two replicates and two channels, --replicate
        // 2 alone leaves two assays, and --channel 1 with it leaves one.
        for (const ScreenAssay& assay : screen.assays)
            if ((pick.replicate == 0 || assay.replicate == pick.replicate)
                && (pick.channel == 0 || assay.channel == pick.channel))
                fitting.push_back(&assay);
        if (fitting.size() == 1) {
            // operand is a reference into assays, so this changes the caller's list.
            operand = fitting.front()->assay;
            continue;
        }
        std::string choices;
        // Spelled as options, so that the user can copy one of the choices from the message.
        for (const ScreenAssay* assay : fitting)
            choices += Format("%s--replicate %d --channel %d (%s)", choices.empty() ? "" : ", ",
                              assay->replicate, assay->channel, FileNameOf(assay->assay));
        if (fitting.empty()) {
            for (const ScreenAssay& assay : screen.assays)
                choices += Format("%sreplicate %d channel %d", choices.empty() ? "" : ", ", assay.replicate,
                                  assay.channel);
            return ReportUsage(
                command, UsageError{Format("%s holds no assay of %s%s%s; it holds %s", operand,
                                           pick.replicate ? Format("replicate %d", pick.replicate) : "",
                                           pick.replicate && pick.channel ? " and " : "",
                                           pick.channel ? Format("channel %d", pick.channel) : "", choices)});
        }
        return ReportUsage(command, UsageError{Format("%s holds %d assays: pick one with %s", operand,
                                                      static_cast<long long>(fitting.size()), choices)});
    }
    // Without a screen the pick would have no effect, so it is reported instead of silently
    // ignored.
    if (!screens && (pick.replicate != 0 || pick.channel != 0))
        return ReportUsage(command,
                           UsageError{std::string(pick.replicate ? "--replicate" : "--channel")
                                      + " picks an assay of a screen, and no screen (.screen) is named"});
    return 0;
}

ApplicationSettings BatchSettings()
{
    ApplicationSettings settings;
    settings.WorkingDirectory = CurrentDirectory();
    AssignDefaults(settings);
    return settings;
}

// The context takes progress.TraceStream() while it is being initialised, so progress has to be
// constructed before context. With trace false, the first of its two streams is null.
TerminalRun::TerminalRun(ApplicationSettings& settings, bool trace)
    : context{settings, messages, progress, trace ? progress.TraceStream() : nullptr, progress.TraceStream()}
{
    // Warnings go through the trace stream as well, so that they clear the bar instead of running
    // into it.
    messages.stream = progress.TraceStream();
}

// Runs the computation on each assay in turn, with the shared settings renamed for each. One
// failure makes the result 1, but the later assays are still run.
int RunPerAssay(ApplicationSettings& settings, const std::vector<std::string>& assays,
                const std::function<int(ComputationContext&)>& run, bool printPaths)
{
    TerminalRun terminal(settings);
    TerminalMessages& messages = terminal.messages;
    ComputationContext& context = terminal.context;
    // Every assay named is read by the command: none may be another's result.
    for (const std::string& path : assays)
        context.inputs.AddWithSideFiles(path);
    int status = 0;
    for (const std::string& path : assays) {
        settings.InputPath = path;
        settings.InputName = FileNameOf(path);
        messages.subject = path;
        PlacedResults placed;
        // The paths are printed only after a run that returned 1; a failed write of them also
        // counts against the status.
        if (run(context) != 1 || (printPaths && !PrintResultPaths(settings.OutputPath, placed.Paths())))
            status = 1;
    }
    return status;
}

// For a command whose output file is named beforehand: OutputPath is set before the run, and
// printed after it.
int RunOnAssay(ApplicationSettings& settings, const std::string& assay, const std::string& output, bool trace,
               const std::function<int(ComputationContext&)>& run)
{
    settings.InputPath = assay;
    settings.InputName = FileNameOf(assay);
    settings.OutputPath = output;
    settings.OutputName = FileNameOf(output);
    TerminalRun terminal(settings, trace);
    terminal.messages.subject = assay;
    PlacedResults placed;
    if (run(terminal.context) != 1)
        return 1;
    return PrintResultPaths(settings.OutputPath, placed.Paths()) ? 0 : 1;
}

namespace {

// Remembers a failed write to the end of the process, so that it is reported once and
// StandardOutputWritten still knows of it.
bool standardOutputFailed = false;

// Returns false in every case, so that a caller can report and fail in one statement.
bool StandardOutputFailure(int error)
{
    if (!standardOutputFailed)
        std::fprintf(stderr, "orvelle-batch: cannot write to standard output%s%s\n", error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
    standardOutputFailed = true;
    return false;
}

}  // namespace

// Fills each line with as many words as fit, the first line beginning with first and the later
// ones with indent. Runs of spaces count as one break.
std::string HelpParagraph(std::string_view text, std::string_view first, std::string_view indent,
                          std::size_t width)
{
    std::string out;
    std::string line(first);
    bool empty = true;  // no word on the line yet
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // For the last word find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end;
        // The 1 is the space before the word: at width 20, a line of 12 characters still takes a
        // word of 7 but not one of 8. A word too long for any line stands alone, since an empty
        // line is not broken.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.assign(indent);
            empty = true;
        }
        if (!empty)
            line += ' ';
        line += word;
        empty = false;
    }
    return out + line + '\n';
}

// last replaces the whole separator before the final word: a, b, c with " and " give "a, b and c".
// A single word gets no separator.
std::string ListedWords(const std::vector<std::string>& words, std::string_view last)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += i + 1 == words.size() ? last : std::string_view(", ");
        out += words[i];
    }
    return out;
}

bool WriteStandardOutput(std::string_view text)
{
    // Reset so that the message cannot blame an older, unrelated error. The flush makes a full
    // disk or closed pipe show here and not at exit.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return StandardOutputFailure(errno);
    return true;
}

bool PrintResultPath(const std::string& path)
{
    return WriteStandardOutput(path + "\n");
}

bool PrintResultPaths(const std::string& first, const std::vector<std::string>& placed,
                      const std::vector<std::string>& skip)
{
    std::string lines;
    if (!first.empty())
        lines += first + "\n";
    // first is not repeated when it is among the placed files, and paths in skip are left for the
    // caller to print. skip does not hold back first itself.
    for (const std::string& path : placed)
        if (path != first && std::find(skip.begin(), skip.end(), path) == skip.end())
            lines += path + "\n";
    return WriteStandardOutput(lines);
}

bool StandardOutputWritten()
{
    errno = 0;
    // ferror also catches failures of earlier writes whose results were not looked at, such as the
    // table rows put out with fputs.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return StandardOutputFailure(errno);
    // A failure reported earlier still counts, even if this flush went through.
    return !standardOutputFailed;
}

// Throws, so it belongs in a callback of ReadCommandLine, which turns the exception into exit
// status 2.
void RefuseStandardOutput(std::string_view option, const std::string& name)
{
    if (name == "-")
        throw UsageError{
            Format("%s needs a file name: standard output (-) takes only a table or a page", option)};
}

int ReportFailure(const std::string& text)
{
    std::fprintf(stderr, "orvelle-batch: %s\n", text.c_str());
    return 1;
}

void RequireOneScreen(const std::vector<std::string>& operands)
{
    // The count is settled first: operands[1] is read only when there are several, and front()
    // below needs exactly one.
    if (operands.size() != 1)
        throw UsageError{operands.empty() ? "no screen named"
                                          : "one screen at a time: " + operands[1] + " is one too many"};
    if (!IsScreenPath(operands.front()))
        throw UsageError{operands.front() + " is no screen: name the NAME.screen an import wrote"};
}

int ReportUsage(std::string_view command, const UsageError& error)
{
    // The command is a string_view without a sure terminator, hence the explicit length in %.*s.
    std::fprintf(stderr, "orvelle-batch: %s\nTry 'orvelle-batch %.*s --help' for more information.\n",
                 error.text.c_str(), static_cast<int>(command.size()), command.data());
    return 2;
}

void PrintVersion()
{
    std::printf("orvelle-batch (Orvelle) %s\n", ORVELLE_VERSION);
}

}  // namespace orvelle::cli
