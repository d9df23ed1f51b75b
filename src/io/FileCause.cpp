// The causes of failed opens, told from the file system.
#include "io/FileCause.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/TextFormat.h"

namespace orvelle {

namespace {

// A file of another kind than a regular one, or nothing when it is regular.
const char* OtherKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a regular file";
    // Catches whatever the tests above leave over, so a null return means a regular file and
    // nothing else.
    if (!S_ISREG(mode))
        return "not a regular file";
    return nullptr;
}

// The system's reason in lower case, as the rest of the line is written.
std::string SystemCause(int error)
{
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOTDIR:
        return "a part of its path is not a directory";
    case ELOOP:
        return "too many symbolic links";
    case ENAMETOOLONG:
        return "the name is too long";
    case EROFS:
        return "a read-only file system";
    case ENOSPC:
        return "no space left on the device";
    default:
        break;
    }
    std::string text = std::strerror(error);
    // Only the first letter is lowered, and only when no second capital follows, so an
    // abbreviation at the start is kept while "Bad address" becomes "bad address".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z'
        && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::string UnreadableCause(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target and a dangling one gives
    // ENOENT, "no such file".
    if (::stat(path.c_str(), &info) != 0)
        return SystemCause(errno);
    // The kind is told before the permission: a directory can pass the R_OK test below and would
    // then get only the general answer.
    if (const char* kind = OtherKind(info.st_mode))
        return kind;
    if (::access(path.c_str(), R_OK) != 0)
        return SystemCause(errno);
    return "it cannot be opened";
}

std::string UnwritableCause(const std::string& path)
{
    struct stat info {};
    // A failed stat is not reported here, since a result that does not exist yet is the ordinary
    // case; its directory is examined instead.
    if (::stat(path.c_str(), &info) == 0) {
        if (const char* kind = OtherKind(info.st_mode))
            return kind;
        if (::access(path.c_str(), W_OK) != 0)
            return "a read-only file";
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as out.hit has an empty parent path and belongs to the current directory.
    const std::string directory = parent.empty() ? std::string(".") : parent.string();
    if (::stat(directory.c_str(), &info) != 0) {
        // errno is copied first because building the message may change it.
        const int error = errno;
        if (error == ENOENT)
            return Format("no such directory %s", directory);
        return Format("%s: %s", directory, SystemCause(error));
    }
    if (!S_ISDIR(info.st_mode))
        return Format("%s is not a directory", directory);
    // Making a file takes both write and search permission on its directory.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        if (error == EROFS)
            return Format("%s is on a read-only file system", directory);
        return Format("no permission to write in %s", directory);
    }
    return "no new file can be made there";
}

}  // namespace orvelle
