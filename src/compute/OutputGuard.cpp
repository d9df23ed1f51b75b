// Keeping the input files of a computation safe from its result file.
#include "compute/OutputGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "compute/ResultName.h"
#include "core/TextFormat.h"

namespace orvelle {

std::string OverwritingInputMessage(const std::string& output, const std::string& input)
{
    return Format("The result cannot be written to %s: it is the input file %s and would be "
                  "destroyed. Choose another file name.", output, input);
}

bool RefuseOverwritingInput(Messages& messages, const std::string& output,
                            std::initializer_list<std::string> inputs)
{
    for (const std::string& input : inputs)
        if (SameFile(output, input)) {
            messages.Warning(OverwritingInputMessage(output, input));
            return true;
        }
    return false;
}

ReplacingOutput::~ReplacingOutput()
{
    Discard();
}

bool ReplacingOutput::Open(const std::string& path)
{
    Discard();
    shown_ = path;
    target_ = path;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists) {
        // A directory or a device is no result file, and a file that may not
        // be written must not be replaced behind its back either.
        if (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0)
            return false;
        // Through a link, replace the file it points to and keep the link.
        std::error_code ignored;
        const std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!ignored)
            target_ = resolved.string();
    }

    const std::filesystem::path target(target_);
    const std::filesystem::path directory = target.parent_path();
    const std::string base = "." + target.filename().string();
    static int sequence = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Format("%s.%d-%d.tmp", base, static_cast<int>(::getpid()), ++sequence);
        const std::string candidate = directory.empty() ? name : (directory / name).string();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (exists)
            (void)::fchmod(fd, existing.st_mode & 07777);
        ::close(fd);
        if (file_.Open(candidate)) {
            temporary_ = candidate;
            open_ = true;
            return true;
        }
        ::unlink(candidate.c_str());
        break;
    }
    // No temporary file can be made next to it: write the file itself.
    if (!file_.Open(target_))
        return false;
    temporary_.clear();
    open_ = true;
    return true;
}

bool ReplacingOutput::Commit(std::string& error)
{
    if (!open_) {
        error = Format("The result file %s was not open.", shown_);
        return false;
    }
    open_ = false;
    const bool written = file_.Close();
    int code = file_.Error();
    if (!written) {
        error = Format("The result file %s could not be written completely%s%s.", shown_,
                       code != 0 ? ": " : "", code != 0 ? std::strerror(code) : "");
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            code = errno;
            ::unlink(temporary_.c_str());
            temporary_.clear();
            error = Format("The result file %s could not be put in place: %s.", shown_,
                           std::strerror(code));
            return false;
        }
        temporary_.clear();
    }
    return true;
}

void ReplacingOutput::Discard()
{
    if (open_) {
        file_.Close();
        open_ = false;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace orvelle
