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
// The save dialog happily offers the checked assay or background as the name
// of a result, and a numbered name may be a link to an input: such a result
// is refused before anything is created, for it would replace a file that
// the run still has to read.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "compute/TextFiles.h"
#include "core/Reporting.h"

namespace orvelle {

// The text shown when `output` is the input file `input` (as named by the user).
std::string OverwritingInputMessage(const std::string& output, const std::string& input);

// The input among `inputs` that `output` names (the same device and inode,
// so another spelling of the path, a symbolic or a hard link is caught too),
// or nullptr. Inputs and outputs that do not exist are not compared.
const std::string* InputNamedBy(const std::string& output, std::initializer_list<std::string> inputs);

// True, after telling the user, when `output` names one of the `inputs`.
// Call it before the result is opened.
bool RefuseOverwritingInput(Messages& messages, const std::string& output,
                            std::initializer_list<std::string> inputs);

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
    // Closes and removes the temporary file.
    void Discard();

private:
    OutputFile file_;
    std::string shown_;      // the name chosen by the user, for messages
    std::string target_;     // that name with links followed
    std::string temporary_;  // empty when nothing is open
    int slot_ = -1;          // its entry among the files removed on a signal
};

// Removes every temporary result file of the process that is still open,
// and every work folder still in use with what it holds. Safe to call from
// a signal handler: it only makes system calls.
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
// each of the `rows` rows a line break, then the row's `columns` values, each
// followed by `separator`. The values run row after row. Reals are written
// as "%f", counts as "%d".
void WriteSingleMatrixValues(OutputFile& file, std::span<const double> values, int rows, int columns,
                             std::string_view separator);
void WriteSingleMatrixValues(OutputFile& file, std::span<const int> values, int rows, int columns,
                             std::string_view separator);
// The header of a single-matrix file: "%2d %2d" of rows and columns, with
// no line break after it.
void WriteSingleMatrixHeader(OutputFile& file, int rows, int columns);

}  // namespace orvelle
