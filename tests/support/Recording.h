// Recording doubles of the engine's reporting interfaces, settings as after
// start-up, and small helpers for tests that write files: a fresh temporary
// directory per test, and whole files and streams read back as text.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ApplicationSettings.h"
#include "core/Reporting.h"

namespace orvelle::testing {

class RecordingMessages final : public Messages {
public:
    void Warning(std::string_view text) override
    {
        warnings.emplace_back(text);
        all.emplace_back(text);
    }
    // The text as the application shows it, and "FILE: TEXT: CAUSE" as the
    // command line does in `fileWarnings`.
    void FileWarning(std::string_view file, std::string_view text, std::string_view cause) override
    {
        Warning(text);
        fileWarnings.push_back(std::string(file) + ": " + std::string(text) + ": " + std::string(cause));
    }
    void Information(std::string_view text) override
    {
        information.emplace_back(text);
        all.emplace_back(text);
    }
    std::vector<std::string> warnings;
    std::vector<std::string> fileWarnings;
    std::vector<std::string> information;
    std::vector<std::string> all;  // both kinds, in the order shown
};

class RecordingProgressHost final : public ProgressHost {
public:
    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override
    {
        ranges.push_back(rangeMaximum);
        if (refuse)
            return nullptr;
        return std::make_unique<Counter>(steps);
    }
    std::vector<int> ranges;  // one entry per progress window created
    int steps = 0;            // steps taken over all windows
    bool refuse = false;      // simulate a window that cannot be created

private:
    class Counter final : public Progress {
    public:
        explicit Counter(int& steps) : steps_(steps) {}
        void Step() override { ++steps_; }

    private:
        int& steps_;
    };
};

// A directory of its own under the system's temporary directory, removed
// with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvelle-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything written so far to a temporary stream, from its start.
inline std::string StreamText(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    return text;
}

// The names of the files in a test's directory (hidden ones too).
inline std::set<std::string> FilesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

inline bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Settings as right after start-up.
inline ApplicationSettings Defaults()
{
    ApplicationSettings settings;
    AssignDefaults(settings);
    return settings;
}

// Settings as right after start-up, writing into `workingDirectory`.
inline ApplicationSettings StartupSettings(const std::string& workingDirectory)
{
    ApplicationSettings settings = Defaults();
    settings.WorkingDirectory = workingDirectory;
    return settings;
}

}  // namespace orvelle::testing
