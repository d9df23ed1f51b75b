// Fuzz target: background removal on an arbitrary pair of files. The input is
// split at its first NUL byte: the bytes before it are the assay, the bytes
// after it the background (without a NUL the background is empty). Both are
// written into a fresh temporary directory and CRemoveBackground runs on
// them, writing over an older result file of the chosen name.
//
// Beyond the sanitizers, each run must keep the promises of the removal:
//  - success (1) shows no message and leaves a corrected assay that reads back
//    as an assay of the input's plates, rows and columns;
//  - failure (0) shows a message and leaves the older result as it was, or,
//    when the plate sizes differ, the note of the mismatch alone;
//  - no temporary file stays behind, and the two inputs keep their bytes.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compute/RemoveBackground.h"
#include "core/ApplicationSettings.h"
#include "io/AssayFile.h"

namespace {

using namespace orvelle;

class CountingMessages final : public Messages {
public:
    void Warning(std::string_view) override { ++shown; }
    void Information(std::string_view) override { ++shown; }
    int shown = 0;
};

class NoProgress final : public Progress {
public:
    void Step() override {}
};

class Host final : public ProgressHost {
public:
    std::unique_ptr<Progress> CreateProgress(int) override { return std::make_unique<NoProgress>(); }
};

constexpr const char* kOlderResult = "an older result that only a complete removal may replace\n";

// The directory of this process's runs, removed with its files at exit.
class RunDirectory {
public:
    // In memory where the system offers it and lets this user write:
    // every run writes and renames files, and a disk makes that the slowest
    // part by far. Otherwise in the temporary directory.
    RunDirectory()
    {
        const char* temporary = std::getenv("TMPDIR");
        for (const char* base : {"/dev/shm", temporary, "/tmp"}) {
            if (base == nullptr || *base == '\0')
                continue;
            std::string pattern = std::string(base) + "/orvelle-fuzz-removal-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path = pattern;
                return;
            }
            tried += (tried.empty() ? "" : ", ") + std::string(base) + " (" + std::strerror(errno) + ")";
        }
        std::fprintf(stderr, "removal_pair: cannot make a directory for its files in %s\n", tried.c_str());
        std::exit(1);
    }
    ~RunDirectory()
    {
        for (const char* name : {"/plates.mtr", "/plates_1.bgr", "/corrected.mtr"})
            ::unlink((path + name).c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
    std::string tried;  // the directories that refused, and why
};

const std::string& Directory()
{
    static const RunDirectory directory;
    return directory.path;
}

// The run's own files failed, not the code under test: say so and stop,
// rather than report a finding.
[[noreturn]] void CannotWrite(const std::string& path)
{
    std::fprintf(stderr, "removal_pair: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
}

void WriteWhole(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        CannotWrite(path);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        CannotWrite(path);
    if (std::fclose(file) != 0)
        CannotWrite(path);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int EntriesIn(const std::string& directory)
{
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        std::abort();
    int count = 0;
    while (dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    ::closedir(dir);
    return count;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string assayText = input.substr(0, nul);
    const std::string backgroundText = nul == std::string::npos ? std::string() : input.substr(nul + 1);

    const std::string& directory = Directory();
    const std::string assayPath = directory + "/plates.mtr";
    const std::string backgroundPath = directory + "/plates_1.bgr";
    const std::string outputPath = directory + "/corrected.mtr";
    WriteWhole(assayPath, assayText);
    WriteWhole(backgroundPath, backgroundText);
    WriteWhole(outputPath, kOlderResult);

    ApplicationSettings settings;
    AssignDefaults(settings);
    settings.WorkingDirectory = directory;
    settings.InputPath = assayPath;
    settings.InputName = "plates.mtr";
    settings.BackgroundPath = backgroundPath;
    settings.OutputPath = outputPath;
    settings.OutputName = "corrected.mtr";
    // Both settings of the transformation, chosen by the input itself.
    settings.UseLogTransform = (size & 1) != 0 ? 1 : 0;

    CountingMessages messages;
    Host host;
    static std::FILE* const discard = std::fopen("/dev/null", "w");
    ComputationContext context{settings, messages, host, discard, discard};
    CRemoveBackground removal(context);
    const int result = removal.Run();

    const std::string written = ReadWhole(outputPath);
    if (result == 1) {
        if (messages.shown != 0)
            std::abort();
        // The corrected assay is an input of the other computations: it must
        // read back with the plates, rows and columns of the source.
        NumberScanner source(assayText.compare(0, 3, "\xEF\xBB\xBF") == 0
                                 ? std::string_view(assayText).substr(3)
                                 : std::string_view(assayText));
        Assay announced;
        std::string error;
        if (!ReadAssayHeader(source, "plates.mtr", announced, error))
            std::abort();
        NumberScanner scanner(written);
        Assay corrected;
        if (!ReadAssayHeader(scanner, "corrected.mtr", corrected, error)
            || !ReadAssayValues(scanner, "corrected.mtr", corrected, error))
            std::abort();
        if (corrected.P != announced.P || corrected.R != announced.R || corrected.C != announced.C)
            std::abort();
    } else if (result == 0) {
        if (messages.shown == 0)
            std::abort();
        if (written != kOlderResult && !StartsWith(written, "Wrong Matrix parameters:\n"))
            std::abort();
    } else {
        std::abort();
    }
    if (ReadWhole(assayPath) != assayText || ReadWhole(backgroundPath) != backgroundText)
        std::abort();
    if (EntriesIn(directory) != 3)  // nothing but the two inputs and the result
        std::abort();
    return 0;
}
