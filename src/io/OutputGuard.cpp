// Writing result files under a temporary name, and keeping the input files
// of a computation safe from its results.
#include "io/OutputGuard.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/PlateList.h"
#include "io/ResultName.h"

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

std::atomic<unsigned> temporarySerial{0};

// A fresh temporary name in the directory of `target`.
std::string TemporaryName(const std::string& target)
{
    const std::string directory = std::filesystem::path(target).parent_path().string();
    return JoinPath(directory, Format(".orvelle-%d-%d.tmp", static_cast<int>(::getpid()),
                                      static_cast<int>(temporarySerial.fetch_add(1) & 0x7FFFFFFF)));
}

// Creates a new file beside `target` under a name of its own: a dot (so it
// does not show in listings), the process id and a serial number. Its length
// does not depend on the target's, so a target whose name is as long as the
// file system allows still gets one. The name is remembered for the signal
// handler before the file is created, so a signal arriving in between still
// finds it. The descriptor and its slot, or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& temporary, int& slot)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(target);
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

// The set that the results committed on this thread join, if any.
thread_local ResultSet* gathering = nullptr;

// The innermost record of placed results, guarded by placedMutex.
std::mutex placedMutex;
PlacedResults* placedRecord = nullptr;

bool NoHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == EXDEV
           || error == ENOSYS;
}

// Puts the finished note `temporary` at `target` unless a file stands there.
// The temporary name stays (the caller removes it). False with errno set.
bool PlaceNote(const std::string& temporary, const std::string& target)
{
    if (::link(temporary.c_str(), target.c_str()) == 0 || errno == EEXIST)
        return true;
    if (!NoHardLinks(errno))
        return false;
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0)
        return true;
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace

void RecordPlacedResult(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(placedMutex);
    for (PlacedResults* record = placedRecord; record != nullptr; record = record->previous_)
        if (std::find(record->paths_.begin(), record->paths_.end(), path) == record->paths_.end())
            record->paths_.push_back(path);
}

PlacedResults::PlacedResults()
{
    const std::lock_guard<std::mutex> lock(placedMutex);
    previous_ = placedRecord;
    placedRecord = this;
}

PlacedResults::~PlacedResults()
{
    const std::lock_guard<std::mutex> lock(placedMutex);
    // Records end in the reverse order of their start.
    placedRecord = previous_;
}

std::vector<std::string> PlacedResults::Paths() const
{
    const std::lock_guard<std::mutex> lock(placedMutex);
    return paths_;
}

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
        Add(file)
            .Add(LayoutPathOf(file))
            .Add(PlateListPathOf(file))
            .Add(AnnotationPathOf(file))
            .Add(DescriptionPathOf(file));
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

bool ResultFile::Finish(std::string& error)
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
    return true;
}

bool ResultFile::Commit(std::string& error)
{
    if (gathering != nullptr)
        return gathering->Add(*this, error);
    if (!Finish(error))
        return false;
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
    RecordPlacedResult(shown_);
    return true;
}

bool ResultFile::CommitNote(std::string& error)
{
    if (gathering != nullptr)
        return gathering->Add(*this, error, true);
    if (!Finish(error))
        return false;
    // A link fails where any file stands, so an older result is never
    // replaced, not even by a run that creates it in between.
    struct stat older {};
    const bool landed = ::lstat(target_.c_str(), &older) != 0;
    if (!PlaceNote(temporary_, target_)) {
        const int placeError = errno;
        Discard();
        error =
            Format("The result file %s could not be put in place: %s.", shown_, std::strerror(placeError));
        return false;
    }
    Discard();
    if (landed)
        RecordPlacedResult(shown_);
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

// ---- result sets ----

// One file of a set. Its names are fixed before it is published, so a
// signal handler may use them at any moment.
struct ResultSetEntry {
    std::string shown;      // the name chosen by the user, for messages
    std::string target;     // that name with links followed
    std::string temporary;  // the complete new file
    std::string backup;     // where the older file is kept during the commit
    std::string lock;       // the lock file named after the target
    bool note = false;
    std::atomic<bool> hadOlder{false};  // a file stood at the target when the commit began
    int lockFd = -1;
};

namespace {

enum CommitPhase : int { kGathered = 0, kBackingUp = 1, kPlacing = 2, kCleaning = 3 };

}  // namespace

// What the signal handler sees of a set: its entries, how far its commit has
// come, and the lock files it holds. The array of entries is replaced by a
// larger one as the set grows; the older arrays are kept with the set, so
// one that a handler is reading stays valid.
struct ResultSetRecord {
    std::atomic<int> phase{kGathered};
    std::atomic<ResultSetEntry* const*> entries{nullptr};
    std::atomic<size_t> count{0};
    std::atomic<size_t> placing{0};  // the entry being put in place
    std::atomic<ResultSetEntry* const*> locks{nullptr};
    std::atomic<size_t> lockCount{0};
    std::atomic<size_t> locksHeld{0};
    std::atomic<int> acquiring{-1};  // the open lock file after those held, not yet locked

    std::vector<std::unique_ptr<ResultSetEntry*[]>> arrays;
    size_t capacity = 0;
    std::unique_ptr<ResultSetEntry*[]> lockOrder;
    int slot = -1;
};

namespace {

// The sets of the process that hold files, for RemoveTemporaryResultFiles.
// A set that finds no free entry is still put in place whole, only not
// cleaned up on a signal.
constexpr int kSetSlots = 16;
std::atomic<ResultSetRecord*> openSets[kSetSlots];

std::atomic<SetCommitSeam> commitSeam{nullptr};

// The lock file of a target: ".NAME.orvelle-lock" beside it or, for a name
// too long to take the additions, one named by a hash of the name.
std::string LockName(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::string lock = "." + name + ".orvelle-lock";
    if (lock.size() > NAME_MAX) {
        unsigned long long hash = 14695981039346656037ULL;
        for (unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ULL;
        char hashed[64];
        std::snprintf(hashed, sizeof hashed, ".orvelle-%016llx.orvelle-lock", hash);
        lock = hashed;
    }
    return JoinPath(path.parent_path().string(), lock);
}

// Copies the file `from` to the new file `to` with its permissions: the
// backup where the file system makes no hard links. False with errno set.
bool CopyFile(const char* from, const char* to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat info {};
    const int out = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode)
                        ? ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777)
                        : -1;
    bool copied = out >= 0;
    int error = copied ? 0 : (errno != 0 ? errno : EINVAL);
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR) {
                error = errno;
                copied = false;
            }
            continue;
        }
        for (ssize_t done = 0; done < got && copied;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0) {
                done += put;
            } else if (put < 0 && errno != EINTR) {
                error = errno;
                copied = false;
            }
        }
    }
    ::close(in);
    if (out >= 0) {
        if (::close(out) != 0 && copied) {
            error = errno;
            copied = false;
        }
        if (!copied)
            ::unlink(to);
    }
    if (!copied)
        errno = error;
    return copied;
}

// Removes the new files and the backups of a set that are still there.
void UnlinkAll(ResultSetEntry* const* entries, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i) {
        ::unlink(entries[i]->temporary.c_str());
        ::unlink(entries[i]->backup.c_str());
    }
}

// Puts the older file back, or removes the new one where none stood, for
// every entry up to `last` (the one being put in place, which may or may not
// be already), then removes what is left of the set. Renaming a backup over
// a target that is still the older file changes nothing (they are links to
// one file, or the same bytes), so the entry in flight is safe either way.
// Only rename and unlink: the signal handler calls it too.
void RollBack(ResultSetEntry* const* entries, size_t count, size_t last) noexcept
{
    for (size_t i = 0; i < count && i <= last; ++i) {
        const ResultSetEntry& entry = *entries[i];
        if (!entry.hadOlder.load())
            ::unlink(entry.target.c_str());
        else if (!entry.note)
            ::rename(entry.backup.c_str(), entry.target.c_str());
    }
    UnlinkAll(entries, count);
}

// The signal handler's part for one set: a set in the middle of being put
// in place goes back to its older files; once every new file is in place
// only the backups go.
void AbandonSet(const ResultSetRecord& record) noexcept
{
    const int phase = record.phase.load();
    const size_t count = record.count.load();
    ResultSetEntry* const* entries = record.entries.load();
    if (entries != nullptr && count > 0) {
        if (phase == kPlacing)
            RollBack(entries, count, record.placing.load());
        else
            UnlinkAll(entries, count);
    }
    const size_t held = record.locksHeld.load();
    ResultSetEntry* const* locks = record.locks.load();
    for (size_t i = 0; locks != nullptr && i < held; ++i)
        ::unlink(locks[i]->lock.c_str());
    // The lock file being taken may be one this run has just created: it is
    // removed if the lock can be had at once and the file still has its
    // name; one held by another run is left to that run.
    const int fd = record.acquiring.load();
    if (locks != nullptr && fd >= 0 && held < record.lockCount.load()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat open {
        }, named{};
        const char* name = locks[held]->lock.c_str();
        if (::fstat(fd, &open) == 0 && ::stat(name, &named) == 0 && open.st_dev == named.st_dev
            && open.st_ino == named.st_ino)
            ::unlink(name);
    }
}

std::string NotPutInPlace(const std::string& shown, int error)
{
    return Format("The result file %s could not be put in place: %s.", shown, std::strerror(error));
}

}  // namespace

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

ResultSet::ResultSet() : record_(std::make_unique<ResultSetRecord>()) {}

ResultSet::~ResultSet()
{
    Discard();
    if (record_->slot >= 0)
        openSets[record_->slot].store(nullptr);
}

size_t ResultSet::Size() const
{
    return entries_.size();
}

void ResultSet::Publish(std::unique_ptr<ResultSetEntry> entry)
{
    ResultSetRecord& record = *record_;
    if (record.slot < 0)
        for (int i = 0; i < kSetSlots; ++i) {
            ResultSetRecord* expected = nullptr;
            if (openSets[i].compare_exchange_strong(expected, &record)) {
                record.slot = i;
                break;
            }
        }
    const size_t n = entries_.size();
    if (n == record.capacity) {
        const size_t capacity = std::max<size_t>(8, 2 * record.capacity);
        auto array = std::make_unique<ResultSetEntry*[]>(capacity);
        for (size_t i = 0; i < n; ++i)
            array[i] = entries_[i].get();
        record.entries.store(array.get());
        record.arrays.push_back(std::move(array));
        record.capacity = capacity;
    }
    record.arrays.back()[n] = entry.get();
    entries_.push_back(std::move(entry));
    record.count.store(n + 1);
}

bool ResultSet::Add(ResultFile& file, std::string& error, bool note)
{
    if (!file.Finish(error))
        return false;
    auto entry = std::make_unique<ResultSetEntry>();
    entry->shown = file.shown_;
    entry->target = file.target_;
    entry->temporary = file.temporary_;
    entry->backup = TemporaryName(file.target_);
    entry->lock = LockName(file.target_);
    entry->note = note;
    // The set looks after the temporary file before the file lets it go.
    Publish(std::move(entry));
    ForgetTemporary(file.slot_);
    file.slot_ = -1;
    file.temporary_.clear();
    return true;
}

bool ResultSet::Lock(std::string& error)
{
    ResultSetRecord& record = *record_;
    // One order for every process: by the lock file's name.
    std::vector<ResultSetEntry*> order;
    for (const auto& entry : entries_)
        order.push_back(entry.get());
    std::sort(order.begin(), order.end(),
              [](const ResultSetEntry* a, const ResultSetEntry* b) { return a->lock < b->lock; });
    order.erase(
        std::unique(order.begin(), order.end(),
                    [](const ResultSetEntry* a, const ResultSetEntry* b) { return a->lock == b->lock; }),
        order.end());
    record.locksHeld.store(0);
    record.lockCount.store(0);
    record.lockOrder = std::make_unique<ResultSetEntry*[]>(order.size());
    std::copy(order.begin(), order.end(), record.lockOrder.get());
    record.locks.store(record.lockOrder.get());
    record.lockCount.store(order.size());
    sigset_t interrupting, previous;
    sigemptyset(&interrupting);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&interrupting, signal);
    for (size_t i = 0; i < order.size(); ++i) {
        ResultSetEntry& entry = *order[i];
        for (;;) {
            // A signal that comes while the file is created waits until
            // the handler can know of it.
            pthread_sigmask(SIG_BLOCK, &interrupting, &previous);
            const int fd = ::open(entry.lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            const int openError = errno;
            record.acquiring.store(fd);
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            if (fd < 0) {
                error = NotPutInPlace(entry.shown, openError);
                Unlock();
                return false;
            }
            int locked;
            do
                locked = ::flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
            // The holder before us removes the lock file when it is done:
            // a lock on a file that no longer has this name locks nothing.
            struct stat held {
            }, named{};
            if (locked != 0
                || (::fstat(fd, &held) == 0 && ::stat(entry.lock.c_str(), &named) == 0
                    && held.st_dev == named.st_dev && held.st_ino == named.st_ino)) {
                // (A file system without locks leaves the commit unserialised.)
                entry.lockFd = fd;
                break;
            }
            record.acquiring.store(-1);
            ::close(fd);
        }
        record.locksHeld.store(i + 1);
        record.acquiring.store(-1);
    }
    return true;
}

void ResultSet::Unlock()
{
    ResultSetRecord& record = *record_;
    ResultSetEntry* const* locks = record.locks.load();
    // Each lock file leaves the handler's list before it is removed, for once
    // it is gone another run may create and hold a new one of that name.
    for (size_t i = record.locksHeld.load(); i > 0; --i) {
        ResultSetEntry& entry = *locks[i - 1];
        record.locksHeld.store(i - 1);
        ::unlink(entry.lock.c_str());
        ::close(entry.lockFd);
        entry.lockFd = -1;
    }
}

void ResultSet::Release()
{
    record_->count.store(0);
    record_->phase.store(kGathered);
    entries_.clear();
}

bool ResultSet::Commit(std::string& error)
{
    if (gathering != nullptr && gathering != this) {
        // Part of a larger set: it is put in place with that one.
        for (std::unique_ptr<ResultSetEntry>& entry : entries_)
            gathering->Publish(std::move(entry));
        record_->count.store(0);
        entries_.clear();
        return true;
    }
    if (entries_.empty())
        return true;
    ResultSetRecord& record = *record_;
    if (!Lock(error)) {
        Discard();
        return false;
    }
    ResultSetEntry* const* entries = record.entries.load();
    const size_t count = entries_.size();

    // The older files are kept until every new one is in place.
    record.phase.store(kBackingUp);
    for (size_t i = 0; i < count; ++i) {
        ResultSetEntry& entry = *entries[i];
        struct stat existing {};
        if (entry.note) {
            entry.hadOlder.store(::lstat(entry.target.c_str(), &existing) == 0);
            continue;
        }
        bool kept = false;
        for (int attempt = 0; attempt < 2 && !kept; ++attempt) {
            if (::link(entry.target.c_str(), entry.backup.c_str()) == 0) {
                entry.hadOlder.store(true);
                kept = true;
            } else if (errno == ENOENT) {
                kept = true;
            } else if (errno == EEXIST) {
                // Left by an earlier process of the same number.
                ::unlink(entry.backup.c_str());
            } else if (NoHardLinks(errno)) {
                if (CopyFile(entry.target.c_str(), entry.backup.c_str()))
                    entry.hadOlder.store(true);
                kept = errno == ENOENT || entry.hadOlder.load();
                break;
            } else {
                break;
            }
        }
        if (!kept) {
            error = NotPutInPlace(entry.shown, errno);
            UnlinkAll(entries, count);
            Unlock();
            Release();
            return false;
        }
    }

    record.placing.store(0);
    record.phase.store(kPlacing);
    const SetCommitSeam seam = commitSeam.load();
    for (size_t i = 0; i < count; ++i) {
        ResultSetEntry& entry = *entries[i];
        record.placing.store(i);
        bool placed = true;
        if (!entry.note) {
            placed = std::rename(entry.temporary.c_str(), entry.target.c_str()) == 0;
        } else if (!entry.hadOlder.load()) {
            if (::link(entry.temporary.c_str(), entry.target.c_str()) != 0) {
                // A file that came in between is left as it is.
                if (errno == EEXIST)
                    entry.hadOlder.store(true);
                else
                    placed =
                        NoHardLinks(errno) && std::rename(entry.temporary.c_str(), entry.target.c_str()) == 0;
            }
        }
        if (placed && seam != nullptr && !seam(i + 1)) {
            placed = false;
            errno = ECANCELED;
        }
        if (!placed) {
            error = NotPutInPlace(entry.shown, errno);
            RollBack(entries, count, i);
            Unlock();
            Release();
            return false;
        }
    }

    record.phase.store(kCleaning);
    for (size_t i = 0; i < count; ++i)
        if (!entries[i]->note || !entries[i]->hadOlder.load())
            RecordPlacedResult(entries[i]->shown);
    UnlinkAll(entries, count);
    Unlock();
    Release();
    return true;
}

void ResultSet::Discard()
{
    if (!entries_.empty())
        UnlinkAll(record_->entries.load(), entries_.size());
    Release();
}

ResultSet::Gathering::Gathering(ResultSet& set) : previous_(gathering)
{
    gathering = &set;
}

ResultSet::Gathering::~Gathering()
{
    End();
}

void ResultSet::Gathering::End()
{
    if (!ended_)
        gathering = previous_;
    ended_ = true;
}

std::string ResultSet::StagedFile(const std::string& path) const
{
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if ((*entry)->shown == path || (*entry)->target == path)
            return (*entry)->temporary;
    return path;
}

std::string StagedPath(const std::string& path)
{
    if (gathering == nullptr)
        return path;
    return gathering->StagedFile(path);
}

void SetSetCommitSeam(SetCommitSeam seam)
{
    commitSeam.store(seam);
}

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
    for (std::atomic<ResultSetRecord*>& set : openSets)
        if (const ResultSetRecord* record = set.load())
            AbandonSet(*record);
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
void WriteValues(OutputFile& file, const Grid<T>& values, std::string_view separator)
{
    for (int r = 1; r <= values.rows(); ++r) {
        file.Write('\n');
        for (const T& value : values.row(r)) {
            if constexpr (std::is_same_v<T, int>)
                file.WriteInt(value);
            else
                file.WriteFixed(value);
            file.Write(separator);
        }
    }
}

}  // namespace

void WriteSingleMatrixValues(OutputFile& file, const Grid<double>& values, std::string_view separator)
{
    WriteValues(file, values, separator);
}

void WriteSingleMatrixValues(OutputFile& file, const Grid<int>& values, std::string_view separator)
{
    WriteValues(file, values, separator);
}

bool WriteStreamedResult(const std::string& path, const std::function<void(OutputFile&)>& text,
                         std::vector<std::string>& written, std::string& error)
{
    ResultFile output;
    if (!output.Open(path)) {
        error = Format("%s: %s: %s", path, kCannotWrite, UnwritableCause(path));
        return false;
    }
    text(output.File());
    if (!output.Commit(error))
        return false;
    written.push_back(path);
    return true;
}

WholeResult WriteWholeResult(const std::string& path, std::string_view text, std::string& error)
{
    ResultFile file;
    if (!file.Open(path))
        return WholeResult::NotStarted;
    file.File().Write(text);
    return file.Commit(error) ? WholeResult::Written : WholeResult::NotCompleted;
}

void WriteSingleMatrixHeader(OutputFile& file, int rows, int columns)
{
    file.WriteInt(rows, 2);
    file.Write(' ');
    file.WriteInt(columns, 2);
}

}  // namespace orvelle
