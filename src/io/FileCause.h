// Why a file cannot be read or a result cannot be created, in the few words
// orvelle-batch adds after a failure text ("No Input File Open: no such
// file"). The desktop's message boxes keep their texts alone.
#pragma once

#include <string>

namespace orvelle {

// Why `path` cannot be opened for reading: "no such file", "a directory",
// "a FIFO, not a regular file", "permission denied" and the like. Looked up
// after the failure, so a file that changed since may be told otherwise.
std::string UnreadableCause(const std::string& path);

// Why no result can be created at `path`: a directory, FIFO or device of
// that name, a read-only file, a missing directory, a folder without write
// permission or on a read-only file system, or the system's reason.
std::string UnwritableCause(const std::string& path);

// The failure text of a result that cannot be written, which the cause
// follows.
inline constexpr const char* kCannotWrite = "Can't write in that directory";

}  // namespace orvelle
