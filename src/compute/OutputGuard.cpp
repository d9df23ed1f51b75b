// Writing result files under a temporary name, and keeping the input files
// of a computation safe from its results.
#include "compute/OutputGuard.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "compute/ResultName.h"
#include "core/TextFormat.h"
#include "plates/Import.h"
#include "plates/Layout.h"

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

InputFiles::InputFiles(std::initializer_list<std::string> files)
{
    for (const std::string& file : files)
        AddWithSideFiles(file);
}

InputFiles& InputFiles::AddWithSideFiles(const std::string& file)
{
    if (!file.empty())
        Add(file).Add(LayoutPathOf(file)).Add(PlateListPathOf(file));
    return *this;
}

InputFiles& InputFiles::Add(const std::string& file)
{
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        return *this;
    if (!Holds(info.st_dev, info.st_ino))
        files_.push_back({file, info.st_dev, info.st_ino});
    return *this;
}

InputFiles& InputFiles::Add(const InputFiles& other)
{
    for (const Entry& entry : other.files_)
        if (!Holds(entry.device, entry.inode))
            files_.push_back(entry);
    return *this;
}

const InputFiles::Entry* InputFiles::Holds(unsigned long long device, unsigned long long inode) const
{
    for (const Entry& entry : files_)
        if (entry.device == device && entry.inode == inode)
            return &entry;
    return nullptr;
}

std::optional<std::string> InputNamedBy(const std::string& output, const InputFiles& inputs)
{
    struct stat info {};
    if (::stat(output.c_str(), &info) != 0)
        return std::nullopt;
    if (const InputFiles::Entry* entry = inputs.Holds(info.st_dev, info.st_ino))
        return entry->name;
    return std::nullopt;
}

bool RefuseOverwritingInput(Messages& messages, const std::string& output, const InputFiles& inputs)
{
    const std::optional<std::string> input = InputNamedBy(output, inputs);
    if (!input)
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

void RemoveTemporaryResultFiles() noexcept
{
    for (TemporarySlot& slot : temporarySlots)
        if (slot.state.load() == kLive)
            ::unlink(slot.path);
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
