// Writing result files under a temporary name, and keeping the input files
// of a computation safe from its results.
#include "compute/OutputGuard.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "compute/ResultName.h"
#include "core/TextFormat.h"

namespace orvelle {

namespace {

// The temporary files that are open, for RemoveTemporaryResultFiles. A
// signal handler may read them at any moment, so each entry is claimed,
// filled and only then marked live, and it is freed before its path is
// reused. The computations keep a handful of results open at a time (the
// well correction four); a file that finds no free entry is still written
// safely, only not removed on a signal.
constexpr int kTemporarySlots = 32;
enum SlotState : int { kFree = 0, kClaimed = 1, kLive = 2 };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
TemporarySlot temporarySlots[kTemporarySlots];

int RememberTemporary(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int expected = kFree;
        if (temporarySlots[i].state.compare_exchange_strong(expected, kClaimed)) {
            std::memcpy(temporarySlots[i].path, path.c_str(), path.size() + 1);
            temporarySlots[i].state.store(kLive);
            return i;
        }
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot >= 0)
        temporarySlots[slot].state.store(kFree);
}

// Creates a new file beside `target` under a name of its own: a dot (so it
// does not show in listings), the process id and a serial number. Its length
// does not depend on the target's, so a target whose name is as long as the
// file system allows still gets one. The name is remembered for the signal
// handler before the file is created, so a signal arriving in between still
// finds it. The descriptor and its slot, or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& temporary, int& slot)
{
    static std::atomic<unsigned> serial{0};
    const std::string directory = std::filesystem::path(target).parent_path().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = JoinPath(directory, Format(".orvelle-%d-%d.tmp", static_cast<int>(::getpid()),
                                               static_cast<int>(serial.fetch_add(1) & 0x7FFFFFFF)));
        slot = RememberTemporary(temporary);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        ForgetTemporary(slot);
        slot = -1;
        errno = error;
        if (error != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string OverwritingInputMessage(const std::string& output, const std::string& input)
{
    return Format(
        "The result cannot be written to %s: it is the input file %s and would be "
        "destroyed. Choose another file name.",
        output, input);
}

const std::string* InputNamedBy(const std::string& output, std::initializer_list<std::string> inputs)
{
    for (const std::string& input : inputs)
        if (SameFile(output, input))
            return &input;
    return nullptr;
}

bool RefuseOverwritingInput(Messages& messages, const std::string& output,
                            std::initializer_list<std::string> inputs)
{
    const std::string* input = InputNamedBy(output, inputs);
    if (input == nullptr)
        return false;
    messages.Warning(OverwritingInputMessage(output, *input));
    return true;
}

ResultFile::~ResultFile()
{
    Discard();
}

bool ResultFile::Open(const std::string& path)
{
    Discard();
    shown_ = path;
    target_ = path;
    // stat does not open the target, so a FIFO there cannot block.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists) {
        // A directory, a FIFO or a device is no result file, and a file that
        // may not be written must not be replaced behind its back either.
        if (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0)
            return false;
        // Through a link, replace the file it points to and keep the link.
        std::error_code ignored;
        const std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!ignored)
            target_ = resolved.string();
    }
    std::string temporary;
    int slot = -1;
    const int fd = CreateTemporary(target_, temporary, slot);
    if (fd < 0)
        return false;
    // The new file keeps the permissions of the one it replaces; a new name
    // gets those of any new file.
    if (exists)
        (void)::fchmod(fd, existing.st_mode & 07777);
    temporary_ = temporary;
    slot_ = slot;
    file_.Open(fd);
    return true;
}

bool ResultFile::Commit(std::string& error)
{
    if (temporary_.empty()) {
        error = Format("The result file %s was not open.", shown_);
        return false;
    }
    const bool written = file_.Close();
    const int code = file_.Error();
    if (!written) {
        Discard();
        error = Format("The result file %s could not be written completely%s%s.", shown_,
                       code != 0 ? ": " : "", code != 0 ? std::strerror(code) : "");
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int renameError = errno;
        Discard();
        error =
            Format("The result file %s could not be put in place: %s.", shown_, std::strerror(renameError));
        return false;
    }
    ForgetTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}

void ResultFile::Discard()
{
    if (file_.IsOpen())
        file_.Close();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    ForgetTemporary(slot_);
    slot_ = -1;
}

namespace {

// The work folders that are in use, for RemoveTemporaryResultFiles; kept
// as the temporary files are. A report makes one at a time.
constexpr int kFolderSlots = 4;
TemporarySlot folderSlots[kFolderSlots];

// Removes the folder `fd` is open on with everything in it, then closes
// `fd`; `depth` bounds the nesting it goes into. Calls only system calls
// that a signal handler may make (no memory is allocated).
void RemoveFolderContents(int fd, int depth) noexcept
{
#ifdef __linux__
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bool removed = false;
        for (long at = 0; at < got;) {
            struct Entry {
                unsigned long long inode;
                long long offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const Entry* entry = reinterpret_cast<const Entry*>(buffer + at);
            at += entry->length;
            const char* name = entry->name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (::unlinkat(fd, name, 0) == 0) {
                removed = true;
                continue;
            }
            if (depth > 0) {
                const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0)
                    RemoveFolderContents(inner, depth - 1);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                    removed = true;
            }
        }
        // Entries removed while the folder is read may move the others:
        // read it again from its start until nothing more goes.
        if (removed)
            ::lseek(fd, 0, SEEK_SET);
        else
            break;
    }
#else
    (void)depth;
#endif
    ::close(fd);
}

}  // namespace

int RememberWorkFolder(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kFolderSlots; ++i) {
        int expected = kFree;
        if (folderSlots[i].state.compare_exchange_strong(expected, kClaimed)) {
            std::memcpy(folderSlots[i].path, path.c_str(), path.size() + 1);
            folderSlots[i].state.store(kLive);
            return i;
        }
    }
    return -1;
}

void ForgetWorkFolder(int slot)
{
    if (slot >= 0)
        folderSlots[slot].state.store(kFree);
}

void RemoveTemporaryResultFiles() noexcept
{
    for (TemporarySlot& slot : temporarySlots)
        if (slot.state.load() == kLive)
            ::unlink(slot.path);
    for (TemporarySlot& slot : folderSlots)
        if (slot.state.load() == kLive) {
            const int fd = ::open(slot.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                RemoveFolderContents(fd, 8);
            ::rmdir(slot.path);
        }
}

namespace {

template <class T>
void WriteValues(OutputFile& file, std::span<const T> values, int rows, int columns,
                 std::string_view separator)
{
    size_t i = 0;
    for (int r = 0; r < rows; ++r) {
        file.Write('\n');
        for (int c = 0; c < columns; ++c, ++i) {
            if constexpr (std::is_same_v<T, int>)
                file.WriteInt(values[i]);
            else
                file.WriteFixed(values[i]);
            file.Write(separator);
        }
    }
}

}  // namespace

void WriteSingleMatrixValues(OutputFile& file, std::span<const double> values, int rows, int columns,
                             std::string_view separator)
{
    WriteValues(file, values, rows, columns, separator);
}

void WriteSingleMatrixValues(OutputFile& file, std::span<const int> values, int rows, int columns,
                             std::string_view separator)
{
    WriteValues(file, values, rows, columns, separator);
}

void WriteSingleMatrixHeader(OutputFile& file, int rows, int columns)
{
    file.WriteInt(rows, 2);
    file.Write(' ');
    file.WriteInt(columns, 2);
}

}  // namespace orvelle
