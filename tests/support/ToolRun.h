// Runs the built orvelle-batch from a test and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/Recording.h"

namespace orvelle::testing {

struct ToolRun {
    int status;       // the exit status, -1 when the tool did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// A path quoted for the shell.
inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Runs orvelle-batch with the arguments (already quoted for the shell); its
// output is collected in files of the test's directory.
inline ToolRun RunTool(const TempDir& dir, const std::string& arguments)
{
    const std::string out = dir.File("tool.out"), err = dir.File("tool.err");
    const std::string command =
        Quoted(ORVELLE_BATCH) + " " + arguments + " >" + Quoted(out) + " 2>" + Quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

}  // namespace orvelle::testing
