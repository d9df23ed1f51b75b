// Result naming and path joining.
#include "io/ResultName.h"

#include <sys/stat.h>

#include "core/TextFormat.h"

namespace orvelle {

namespace {
#ifdef _WIN32
// Chooses a result's name and joins it to its directory. The stem comes from the input name or the
// current output name, the counter moves on, past names already on disk when earlier results are
// kept, and the name and path go into the settings. The caller's counter carries the numbering
// from call to call; no file is created here.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
}  // namespace

std::string ResultStem(std::string_view name)
{
    const size_t dot = name.find('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    if (directory.empty())
        return std::string(name);
    std::string path(directory);
    if (path.back() != kSeparator)
        path += kSeparator;
    path += name;
    return path;
}

std::string NumberedName(std::string_view stem, int number, bool log, std::string_view suffix)
{
    return log ? Format("%s_%d-LOG%s", stem, number, suffix) : Format("%s_%d%s", stem, number, suffix);
}

void PlaceResult(ApplicationSettings& settings, std::string name)
{
    settings.OutputName = std::move(name);
    settings.OutputPath = JoinPath(settings.WorkingDirectory, settings.OutputName);
}

int NextResultNumber(const ApplicationSettings& settings, int& counter, const std::function<bool(int)>& taken)
{
    // With the counter at 3 and numbers 4 and 5 taken, this ends at 6; without KeepEarlierResults
    // it stays at 4.
    ++counter;
    while (settings.KeepEarlierResults && taken(counter))
        ++counter;
    return counter;
}

bool PathExists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

void MakeNumberedName(ApplicationSettings& settings, std::string_view extension, int& counter, bool log,
                      bool fromOutputName)
{
    // A copy, taken before PlaceResult overwrites the OutputName it may come from.
    const std::string stem = ResultStem(fromOutputName ? settings.OutputName : settings.InputName);
    // Tests the very name placed below, "-LOG" included, so run_4.bgr does not keep run_4-LOG.bgr
    // from being chosen.
    NextResultNumber(settings, counter, [&](int k) {
        return PathExists(JoinPath(settings.WorkingDirectory, NumberedName(stem, k, log, extension)));
    });
    PlaceResult(settings, NumberedName(stem, counter, log, extension));
}

}  // namespace

void MakeResultName(ApplicationSettings& settings, std::string_view extension, int& counter,
                    bool hasLogVariant, bool fromOutputName)
{
    MakeNumberedName(settings, extension, counter, hasLogVariant && settings.UseLogTransform == 1,
                     fromOutputName);
}

void MakeResultNameLogged(ApplicationSettings& settings, std::string_view extension, int& counter, bool log)
{
    MakeNumberedName(settings, extension, counter, log, false);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // stat follows links, unlike the lstat in PathExists. An inode number is unique only within
    // its device, so both are compared.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace orvelle
