// One table of damaged and unusual input files, replayed against every
// computation and every display window. Each row builds its file from a
// clean file of the reader it is given (an assay, or a single matrix such as
// a background) and says what must come of it:
//   Works       the same result, byte for byte, as from the clean file;
//   Refused     a message naming the file, nothing listed (the computation
//               returns 0), no file created, older results of the same
//               names keep their bytes;
//   CannotOpen  the file cannot be opened at all: "No Input File Open" for a
//               computation, an empty window without a message for a display;
//   NonFinite   values that are not finite numbers: the computations decide
//               one by one (their tables say so), never a crash;
//   SizesDiffer background removal only: a background whose header gives
//               other plate sizes than the assay's, "Wrong Matrix parameters"
//               and the note of the mismatch in the chosen file.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TextFormat.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle::testing::malformed {

// The clean file: its header tokens and its values, `perLine` values on a
// line (one well over all plates for an assay, one row for a matrix).
struct Layout {
    std::vector<std::string> header;
    std::vector<std::string> values;
    size_t perLine = 1;
    bool assay = false;
};

// Values with some spread, so that no plate has a standard deviation of 0
// and the surface fit of a background is well posed.
inline std::vector<std::string> SampleValues(size_t count)
{
    std::vector<std::string> values;
    for (size_t i = 0; i < count; ++i) {
        const double v = 10.0 + static_cast<double>((i * 37) % 17) + 0.25 * static_cast<double>(i % 9);
        values.push_back(Format("%.2f", v));
    }
    return values;
}

// Six plates of 5 x 6 wells: enough plates for well correction and two
// k-means groups, enough rows and columns for the degree-4 surface.
inline constexpr int kPlates = 6, kRows = 5, kColumns = 6;

inline Layout AssayLayout()
{
    return {{"6", "5", "6"}, SampleValues(size_t(kPlates * kRows * kColumns)), size_t(kPlates), true};
}

inline Layout MatrixLayout()
{
    return {{"5", "6"}, SampleValues(size_t(kRows * kColumns)), size_t(kColumns), false};
}

inline std::string Text(const Layout& layout, const std::string& blank = " ",
                        const std::string& newline = "\n")
{
    std::string text;
    for (size_t i = 0; i < layout.header.size(); ++i)
        text += (i == 0 ? "" : blank) + layout.header[i];
    for (size_t i = 0; i < layout.values.size(); ++i)
        text += (i % layout.perLine == 0 ? newline : blank) + layout.values[i];
    return text + newline;
}

enum class Outcome { Works, Refused, CannotOpen, NonFinite, SizesDiffer };
enum class Special { None, Directory, Unreadable, Missing, Fifo };

struct Row {
    const char* what;
    std::function<std::string(Layout)> make;
    Outcome outcome;
    Special special = Special::None;
    // What comes of the row when the file is an assay, when that differs:
    // the assay reader refuses values that are no measurement at all.
    std::optional<Outcome> inAssay = std::nullopt;
    bool assayOnly = false;  // a row about assay values alone
};

inline Outcome OutcomeFor(const Row& row, bool assay)
{
    return assay && row.inAssay ? *row.inAssay : row.outcome;
}

inline std::vector<Row> Rows()
{
    const auto middle = [](const Layout& l) { return l.values.size() / 2; };
    return {
        {"empty file", [](Layout) { return std::string(); }, Outcome::Refused},
        {"header only",
         [](Layout l) {
             l.values.clear();
             return Text(l);
         },
         Outcome::Refused},
        {"zero count",
         [](Layout l) {
             l.header[0] = "0";
             return Text(l);
         },
         Outcome::Refused},
        {"negative count",
         [](Layout l) {
             l.header[1] = "-5";
             return Text(l);
         },
         Outcome::Refused},
        {"non-numeric count",
         [](Layout l) {
             l.header[1] = "five";
             return Text(l);
         },
         Outcome::Refused},
        {"count beyond 32 bits",
         [](Layout l) {
             l.header[1] = "4294967301";
             return Text(l);
         },
         Outcome::Refused},
        // 2.1e9 wells fit the counts but not the file: nothing of that size
        // may be allocated before the file is found short.
        {"huge counts",
         [](Layout l) {
             l.header[l.header.size() - 2] = "46000";
             l.header[l.header.size() - 1] = "46000";
             return Text(l);
         },
         Outcome::Refused},
        // 65537 x 256 x 256 and 65536 x 65537 wrap to 65536 in 32 bits.
        {"counts whose product overflows 32 bits",
         [](Layout l) {
             if (l.assay)
                 l.header = {"65537", "256", "256"};
             else
                 l.header = {"65536", "65537"};
             return Text(l);
         },
         Outcome::Refused},
        {"fewer values than announced",
         [](Layout l) {
             l.values.pop_back();
             return Text(l);
         },
         Outcome::Refused},
        {"a non-number in the middle",
         [middle](Layout l) {
             l.values[middle(l)] = "x7";
             return Text(l);
         },
         Outcome::Refused},
        {"a comma decimal",
         [middle](Layout l) {
             l.values[middle(l)] = "12,5";
             return Text(l);
         },
         Outcome::Refused},
        // nan is a missing measurement; an assay value that is infinite or
        // too large to be squared is none, and is refused naming its plate
        // and well. Results may hold any of them.
        {"missing values (nan)",
         [middle](Layout l) {
             l.values[1] = "nan";
             l.values[middle(l)] = "-nan";
             return Text(l);
         },
         Outcome::NonFinite},
        {"an infinite value",
         [middle](Layout l) {
             l.values[middle(l)] = "-inf";
             return Text(l);
         },
         Outcome::NonFinite, Special::None, Outcome::Refused},
        {"a value beyond the range of a double",
         [middle](Layout l) {
             l.values[middle(l)] = "1e999";
             return Text(l);
         },
         Outcome::NonFinite, Special::None, Outcome::Refused},
        {"a value whose square overflows",
         [middle](Layout l) {
             l.values[middle(l)] = "-1e308";
             return Text(l);
         },
         Outcome::Refused, Special::None, std::nullopt, true},
        {"CRLF line ends and tab separators", [](Layout l) { return Text(l, "\t", "\r\n"); }, Outcome::Works},
        {"UTF-8 byte-order mark", [](Layout l) { return "\xEF\xBB\xBF" + Text(l); }, Outcome::Works},
        {"trailing text after the last value",
         [](Layout l) { return Text(l) + "\n\nPlate numbers in the source file <x.mtr>:\n1\t\t2\t\t\n"; },
         Outcome::Works},
        {"a very long line", [](Layout l) { return Text(l, std::string(4000, ' '), std::string(4000, ' ')); },
         Outcome::Works},
        {"a very long token",
         [middle](Layout l) {
             l.values[middle(l)] = std::string(100000, '7') + "x";
             return Text(l);
         },
         Outcome::Refused},
        {"a binary file",
         [](Layout) {
             std::string bytes;
             for (int i = 0; i < 4096; ++i)
                 bytes += static_cast<char>((i * 131 + 7) & 0xFF);
             return bytes;
         },
         Outcome::Refused},
        {"a directory", [](Layout) { return std::string(); }, Outcome::CannotOpen, Special::Directory},
        {"a file without read permission", [](Layout l) { return Text(l); }, Outcome::CannotOpen,
         Special::Unreadable},
        {"a missing file", [](Layout) { return std::string(); }, Outcome::CannotOpen, Special::Missing},
        // Opening a FIFO for reading waits for a writer; no writer comes, so
        // the reader must refuse it without waiting.
        {"a FIFO", [](Layout) { return std::string(); }, Outcome::CannotOpen, Special::Fifo},
    };
}

// Puts the row's file at `path`: a file, a directory, or nothing at all.
inline void Place(const Row& row, const Layout& clean, const std::string& path)
{
    if (row.special == Special::Directory) {
        std::filesystem::create_directories(path);
        return;
    }
    if (row.special == Special::Missing)
        return;
    if (row.special == Special::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return;
    }
    const std::string text = row.make(clean);
    std::ofstream(path, std::ios::binary) << text;
    if (row.special == Special::Unreadable)
        ::chmod(path.c_str(), 0);
}

// While it lives, this thread reads files as their permissions say even when
// it runs as root: the capabilities that let root read any file are taken
// out of the thread's effective set (they stay permitted and come back at the
// end). Readable() tells whether a path can be read after all, in which case
// the row cannot be shown here.
class PermissionsApply {
public:
    PermissionsApply()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionsApply()
    {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

    static bool Readable(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// The files of a directory by name, with their bytes.
inline std::map<std::string, std::string> Files(const TempDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// One computation as the table drives it.
struct Computation {
    const char* name = "";
    bool readsMatrix = false;  // the row's file is a single matrix, not an assay
    std::string inputName;     // the row's file in the working directory
    // Files there before the run that a failure must leave as they were
    // (among them older results of the names the run writes).
    std::map<std::string, std::string> older;
    // What values that are not finite numbers give: Works here means a
    // complete result (with "nan" and "inf" where they spread), Refused a
    // message naming the file.
    Outcome nonFinite = Outcome::Works;
    // Rows (by what they are) whose outcome differs for this computation.
    std::map<std::string, Outcome> exceptions;
    // The chosen file, which holds the note of a SizesDiffer outcome.
    std::string mismatchFile;
    // Rows refused with a fixed text of the computation (a limit of its
    // own, checked before the file is read on) instead of a message naming
    // the file.
    std::map<std::string, std::string> fixedMessages;
    // Runs the computation in `dir` on the file `input`; the warnings and
    // summaries shown land in `messages`.
    std::function<int(const TempDir& dir, const std::string& input, RecordingMessages& messages)> run;
};

// For a `run` of the table: `body` runs the computation in a run of its own,
// with settings as after start-up (the logarithm on, outliers removed) and
// no trace; the messages it showed land in `messages`.
template <class Body>
int InItsOwnRun(const TempDir& dir, RecordingMessages& messages, Body body)
{
    ComputationRun run(dir, Streams::None);
    const int result = body(run);
    messages = run.messages;
    return result;
}

struct RunResult {
    int result = -1;
    std::vector<std::string> warnings;
    std::vector<std::string> information;
    std::map<std::string, std::string> files;  // the working directory afterwards, without the input
};

inline RunResult RunOn(const Computation& c, const TempDir& dir, const std::string& input)
{
    for (const auto& [name, bytes] : c.older)
        dir.Write(name, bytes);
    RunResult r;
    RecordingMessages messages;
    r.result = c.run(dir, input, messages);
    r.warnings = messages.warnings;
    r.information = messages.information;
    r.files = Files(dir);
    r.files.erase(c.inputName);
    return r;
}

inline bool Printable(const std::string& text)
{
    for (char ch : text)
        if (ch != '\n' && (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F))
            return false;
    return true;
}

// Replays every row against the computation. `clean` is the layout of the
// reader that the row's file goes to.
inline void ReplayTable(const Computation& c)
{
    const Layout clean = c.readsMatrix ? MatrixLayout() : AssayLayout();
    TempDir referenceDir;
    const RunResult reference = RunOn(c, referenceDir, referenceDir.Write(c.inputName, Text(clean)));
    ASSERT_EQ(reference.result, 1) << c.name << ": the clean file must work";

    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(c.name) + ", " + row.what);
        TempDir dir;
        const std::string input = dir.File(c.inputName);
        Place(row, clean, input);
        RunResult r;
        if (row.special == Special::Unreadable) {
            PermissionsApply permissions;
            if (PermissionsApply::Readable(input)) {
                std::cout << "[ NOTE     ] " << c.name << ": the file stays readable here (root "
                          << "without a way to give up its read rights); row not shown\n";
                continue;
            }
            r = RunOn(c, dir, input);
        } else {
            r = RunOn(c, dir, input);
        }
        if (row.assayOnly && c.readsMatrix)
            continue;
        Outcome outcome = OutcomeFor(row, !c.readsMatrix);
        if (outcome == Outcome::NonFinite)
            outcome = c.nonFinite;
        if (const auto exception = c.exceptions.find(row.what); exception != c.exceptions.end())
            outcome = exception->second;
        switch (outcome) {
        case Outcome::Works:
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.warnings, reference.warnings);
            if (OutcomeFor(row, !c.readsMatrix) == Outcome::NonFinite) {
                // The same files, complete; their values differ.
                std::set<std::string> names, referenceNames;
                for (const auto& f : r.files)
                    names.insert(f.first);
                for (const auto& f : reference.files)
                    referenceNames.insert(f.first);
                EXPECT_EQ(names, referenceNames);
            } else {
                EXPECT_EQ(r.information, reference.information);
                EXPECT_TRUE(r.files == reference.files) << "the result differs from the clean file's";
            }
            break;
        case Outcome::Refused: {
            EXPECT_EQ(r.result, 0);
            ASSERT_EQ(r.warnings.size(), 1u) << ::testing::PrintToString(r.warnings);
            if (const auto fixed = c.fixedMessages.find(row.what); fixed != c.fixedMessages.end())
                EXPECT_EQ(r.warnings[0], fixed->second);
            else
                EXPECT_NE(r.warnings[0].find(c.inputName), std::string::npos) << r.warnings[0];
            EXPECT_TRUE(Printable(r.warnings[0])) << r.warnings[0];
            EXPECT_LT(r.warnings[0].size(), 400u) << r.warnings[0];
            // Nothing is created and nothing replaced: the results started
            // before the input was read are not put in place.
            for (const auto& [name, bytes] : r.files) {
                if (c.older.count(name) != 0)
                    EXPECT_EQ(bytes, c.older.at(name)) << name << " lost its older contents";
                else
                    ADD_FAILURE() << name << " left behind:\n" << bytes.substr(0, 200);
            }
            break;
        }
        case Outcome::CannotOpen: {
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.warnings, std::vector<std::string>{"No Input File Open"});
            EXPECT_TRUE(r.files == c.older) << "files were created or changed";
            break;
        }
        case Outcome::SizesDiffer:
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.warnings, std::vector<std::string>{"Wrong Matrix parameters"});
            // The note of the mismatch takes the place of no older result.
            if (c.older.count(c.mismatchFile) != 0)
                EXPECT_EQ(r.files[c.mismatchFile], c.older.at(c.mismatchFile));
            else
                EXPECT_EQ(r.files[c.mismatchFile].rfind("Wrong Matrix parameters:\n", 0), 0u)
                    << r.files[c.mismatchFile];
            break;
        case Outcome::NonFinite:
            ADD_FAILURE() << "no outcome given for values that are not finite";
            break;
        }
    }
}

}  // namespace orvelle::testing::malformed
