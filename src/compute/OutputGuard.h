// Protection of the files a computation reads against the file it writes.
//
// The corrected assays (background removal, well correction) are written
// under a name that the user picks in the save-file dialog. That dialog
// happily offers the checked assay or the background itself; opening such a
// file for writing would empty it before it is read. And a computation that
// fails halfway must not leave a half-written file in place of an older one.
#pragma once

#include <initializer_list>
#include <string>

#include "compute/TextFiles.h"
#include "core/Reporting.h"

namespace orvelle {

// The text shown when `output` is the input file `input` (as named by the user).
std::string OverwritingInputMessage(const std::string& output, const std::string& input);

// True, after telling the user, when `output` names the same file as one of
// the `inputs` (the same device and inode, so another spelling of the path or
// a link to the file is caught too). Call it before anything is opened for
// writing. Inputs that do not exist are not compared.
bool RefuseOverwritingInput(Messages& messages, const std::string& output,
                            std::initializer_list<std::string> inputs);

// A result file that is written under a temporary name in the directory of
// its final name and renamed over it only by Commit, so that the file of
// that name keeps its old contents until the new ones are complete. A file
// that is not committed is removed again. When no temporary file can be
// created there (a directory that holds a writable file but admits no new
// one), the file is written in place, as a plain output file would be.
class ReplacingOutput {
public:
    ReplacingOutput() = default;
    ~ReplacingOutput();
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    // False when neither a temporary file nor the file itself can be
    // created, or when `path` names something other than a regular file.
    bool Open(const std::string& path);
    OutputFile& File() { return file_; }

    // Writes what is left, closes and puts the file in place. False, with a
    // message naming the file in `error`, when a write or the rename failed;
    // the old file of that name is then left as it was.
    bool Commit(std::string& error);
    // Closes and removes the temporary file; the old file stays as it was.
    void Discard();

private:
    OutputFile file_;
    std::string shown_;      // the name chosen by the user, for messages
    std::string target_;     // that name with links followed
    std::string temporary_;  // empty when writing in place
    bool open_ = false;
};

}  // namespace orvelle
