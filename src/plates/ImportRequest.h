// The names an import is asked for, checked the same way for the command
// line and the desktop before any file is read.
#pragma once

#include <string>
#include <vector>

namespace orvelle {

struct ImportRequest {
    std::vector<std::string> inputs;  // the files of the screen, the first telling its form
    // The results' name without extension; empty: the first input's name
    // cut at its first '.'. A name holding a '/' is a path of its own.
    std::string output;
    std::string directory;        // the folder the results go into
    bool directoryGiven = false;  // the folder was asked for outright (--workdir)
};

// The base path of the results (BASE.mtr, BASE_R1_Ch2.mtr, ...), or empty,
// with the message in `error`, when no input is named, the name is "-"
// (standard output cannot take assays), or the name has a directory of its
// own beside a folder asked for outright, which would leave that folder
// aside without a word.
std::string ImportOutputBase(const ImportRequest& request, std::string& error);

}  // namespace orvelle
