// The one way every result file is written, and the protection of the files
// a computation reads against the files it writes.
//
// A result (a numbered .bgr, .apr, .hit or .sgm, a corrected assay, a well
// correction report, a k-means report or group file, a generated assay) is
// written under a short temporary name in the directory of its final name
// and renamed over it only once it is complete. So a run that fails or is
// interrupted leaves a file of that name with its old bytes, and a run beside
// it that writes the same name leaves either its own complete file or the
// other's, never a mix of both.
//
// A result of several files (an import, the advisor's corrected assays and
// table, a well correction's assay and reports, a k-means run's reports and
// its group files) is a ResultSet: every file is written in full first and
// the set is then put in place as a whole, so a failed or interrupted run
// leaves every file of the set with its old bytes or every file with its new
// ones, and concurrent runs writing the same names leave one run's whole
// set, never a mix of two.
//
// The save dialog happily offers the checked assay or background as the name
// of a result, and a numbered name may be a link to an input or to the
// layout or plate list kept beside it: such a result is refused before
// anything is created, for it would replace a file that the run reads.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Grid.h"
#include "core/Reporting.h"
#include "io/TextFiles.h"

namespace orvelle {

// The text shown when `output` is the input file `input` (as named by the user).
std::string OverwritingInputMessage(const std::string& output, const std::string& input);

// The files a command reads, each as the user named it, with its device and
// inode taken when it is added; a name where no file is adds nothing. An
// assay or a result file comes with the files kept beside it, which the
// commands read with it: its layout, its plate list, its annotation and its
// description (NAME.layout.csv, NAME.plates.csv, NAME.annotation.tsv,
// NAME.description.txt). Files named by an option (a layout, a flag file) or by a
// plate list come alone.
class InputFiles {
public:
    InputFiles() = default;
    // Each of `files` with the files kept beside it.
    InputFiles(std::initializer_list<std::string> files);

    // `file` with its layout and plate list.
    InputFiles& AddWithSideFiles(const std::string& file);
    // `file` alone.
    InputFiles& Add(const std::string& file);
    // Every file of `other`.
    InputFiles& Add(const InputFiles& other);

private:
    friend std::optional<std::string> InputNamedBy(const std::string& output, const InputFiles& inputs);
    struct Entry {
        std::string name;
        unsigned long long device, inode;
    };
    // The entry of the file of that device and inode, or nullptr.
    const Entry* Holds(unsigned long long device, unsigned long long inode) const;
    std::vector<Entry> files_;
};

// The input among `inputs` that `output` names (the same device and inode,
// so another spelling of the path, a symbolic or a hard link is caught too),
// or none. Inputs and outputs that do not exist are not compared.
std::optional<std::string> InputNamedBy(const std::string& output, const InputFiles& inputs);

// True, after telling the user, when `output` names one of the `inputs`.
// Call it for every file a command writes before the first is opened.
bool RefuseOverwritingInput(Messages& messages, const std::string& output, const InputFiles& inputs);

// A result file in the making. Open creates a new temporary file beside the
// target; Commit puts it in place of the target; anything else (Discard, the
// destructor, a failed Commit, an interrupting signal in orvelle-batch)
// removes it and leaves the target as it was.
class ResultFile {
public:
    ResultFile() = default;
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // False when no temporary file can be created in the target's directory
    // (no such directory, no write permission, no free inode, a read-only
    // file system), or when `path` names something other than a regular
    // file that may be written: a directory, a FIFO, a device, a socket or a
    // read-only file. The target itself is never opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    OutputFile& File() { return file_; }

    // Writes what is left, closes and renames the file over the target
    // (through a symbolic link, over the file it points to). False, with a
    // message naming the target in `error`, when a write or the rename
    // failed; the target is then left as it was.
    bool Commit(std::string& error);
    // A note of a failure (a header alone, "Wrong Matrix parameters..."): put
    // in place only where no file of that name stands, so it never replaces
    // an older result; where one stands, the note is dropped and the call
    // still succeeds. False, with a message in `error`, when a write failed.
    bool CommitNote(std::string& error);
    // Closes and removes the temporary file.
    void Discard();

private:
    friend class ResultSet;
    // Writes what is left and closes; false, after removing the file, with
    // the message naming the target in `error` when a write failed.
    bool Finish(std::string& error);

    OutputFile file_;
    std::string shown_;      // the name chosen by the user, for messages
    std::string target_;     // that name with links followed
    std::string temporary_;  // empty when nothing is open
    int slot_ = -1;          // its entry among the files removed on a signal
};

struct ResultSetEntry;
struct ResultSetRecord;

// The files of one result, put in place together.
//
// Each file is written as a ResultFile and handed to the set complete (Add,
// or its own Commit while a Gathering of the set is in force on the thread);
// it then waits under its temporary name. Commit puts the whole set in place:
//  1. it takes an exclusive lock (flock) on a lock file beside each target,
//     named after it (".NAME.orvelle-lock"), in one order for every process,
//     so two runs that share any name commit one after the other;
//  2. it keeps each older file as a backup under a temporary name (a hard
//     link, or a copy where the file system has none);
//  3. it renames the new files over their targets one by one;
//  4. it removes the backups, then each lock file while still holding it.
// A failure in steps 1 to 3 (a rename refused, no room for a directory
// entry) puts every older file back and removes every new one, and so does
// a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT in orvelle-batch) through
// RemoveTemporaryResultFiles, which also removes the lock files the run
// holds or has just created. Only a process killed outright (SIGKILL, a
// power cut) in the middle of step 3 leaves a mix, with the backups beside
// it as hidden temporary files; killed so in step 1 or 4 it may leave an
// empty lock file, which does no harm. A lock file is only ever removed by
// a run that holds its lock, and a run that has waited for a lock checks
// that the file still has its name, so removing them keeps the exclusion.
//
// A reader on the same thread while a Gathering is in force sees the files
// gathered so far under their final names (StagedPath), so a computation may
// read what it wrote earlier in the same set.
class ResultSet {
public:
    ResultSet();
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    // Closes `file` and keeps it for the commit; as ResultFile::Commit, false
    // with a message in `error` when a write failed (the file is then gone).
    // A note (see ResultFile::CommitNote) lands only where no file stands.
    bool Add(ResultFile& file, std::string& error, bool note = false);
    // Puts every file in place, as described above. True at once for an
    // empty set. Within a Gathering of another set, hands every file on to
    // that set instead, to be put in place with it. (The set's own Gathering
    // must have ended.)
    bool Commit(std::string& error);
    // Removes every file of the set; the targets keep their bytes.
    void Discard();
    size_t Size() const;

    // While one is in force, every ResultFile committed on this thread (and
    // every ResultSet committed on it) joins `set` instead of being put in
    // place. Gatherings nest; each ends with its scope.
    class Gathering {
    public:
        explicit Gathering(ResultSet& set);
        ~Gathering();
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;
        // Ends it before its scope does, so that the set can be committed.
        void End();

    private:
        ResultSet* previous_;
        bool ended_ = false;
    };

private:
    void Publish(std::unique_ptr<ResultSetEntry> entry);
    bool Lock(std::string& error);
    void Unlock();
    void Release();
    friend std::string StagedPath(const std::string& path);
    std::string StagedFile(const std::string& path) const;

    std::vector<std::unique_ptr<ResultSetEntry>> entries_;
    std::unique_ptr<ResultSetRecord> record_;
};

// The one writer of a result made whole in memory (a table, a page, a
// picture, a generated assay): one ResultFile holding `text`. NotStarted
// when the file cannot even be begun (the caller tells UnwritableCause in
// its own words), NotCompleted with the message in `error` when it cannot
// be finished; the older file of that name is then left as it was.
enum class WholeResult { Written, NotStarted, NotCompleted };
WholeResult WriteWholeResult(const std::string& path, std::string_view text, std::string& error);

// The one writer of a result written as it is made (an assay, a plate
// list): one ResultFile that `text` fills; within a ResultSet::Gathering it
// joins the set. Adds `path` to `written`. False, with a message naming
// `path` in `error`: "PATH: Can't write in that directory: CAUSE" when the
// file cannot be begun, else the writer's.
bool WriteStreamedResult(const std::string& path, const std::function<void(OutputFile&)>& text,
                         std::vector<std::string>& written, std::string& error);

// The file that holds the newest bytes of `path` for this thread: the
// temporary file of a result of that name gathered into a set that is not
// yet put in place, or `path` itself.
std::string StagedPath(const std::string& path);

// For tests: called after each file of a set commit is put in place, with
// the number in place so far; returning false fails the commit there as a
// refused rename would. Null (the default) for none.
using SetCommitSeam = bool (*)(size_t placed);
void SetSetCommitSeam(SetCommitSeam seam);

// The names of the results put in place while it lives (a file, each file
// of a set, a note that landed), in the order they were put in place and
// each once, as the user or the computation named them: for a command that
// tells the user every file it wrote. Records nest; each records what is
// put in place, on any thread, while it lives.
class PlacedResults {
public:
    PlacedResults();
    ~PlacedResults();
    PlacedResults(const PlacedResults&) = delete;
    PlacedResults& operator=(const PlacedResults&) = delete;
    std::vector<std::string> Paths() const;

private:
    PlacedResults* previous_;
    std::vector<std::string> paths_;
    friend void RecordPlacedResult(const std::string& path);
};

// Removes every temporary result file of the process that is still open,
// puts back the older files of a result set that is being put in place, and
// removes every work folder still in use with what it holds. Safe to call
// from a signal handler: it only makes system calls.
void RemoveTemporaryResultFiles() noexcept;

// A temporary work folder (a report's, holding copies of its inputs and the
// computations' results) to remove with RemoveTemporaryResultFiles on an
// interrupting signal; its entry, or -1 when none is free (the folder is
// then only removed by its owner). ForgetWorkFolder gives the entry back
// once the owner has removed the folder.
int RememberWorkFolder(const std::string& path);
void ForgetWorkFolder(int slot);

// The one writer of the single-matrix files (.bgr, .apr, .hit, .sgm and the
// tables of the removal report), the twin of the single-matrix reader: for
// each row of `values` a line break, then the row's values, each followed
// by `separator`. Reals are written as "%f", counts as "%d".
void WriteSingleMatrixValues(OutputFile& file, const Grid<double>& values, std::string_view separator);
void WriteSingleMatrixValues(OutputFile& file, const Grid<int>& values, std::string_view separator);
// The header of a single-matrix file: "%2d %2d" of rows and columns, with
// no line break after it.
void WriteSingleMatrixHeader(OutputFile& file, int rows, int columns);

}  // namespace orvelle
