// Result naming and path joining.
#include "compute/ResultName.h"

#include <sys/stat.h>

#include "core/TextFormat.h"

namespace orvelle {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
}  // namespace

std::string ResultStem(std::string_view name)
{
    // A name that starts with '.' has an empty stem, so its result name begins with the
    // underscore.
    const size_t dot = name.find('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    // This return also guards the back() below, which is undefined on an empty string.
    if (directory.empty())
        return std::string(name);
    std::string path(directory);
    if (path.back() != kSeparator)
        path += kSeparator;
    path += name;
    return path;
}

void MakeResultName(ApplicationSettings& settings, std::string_view extension, int& counter,
                    bool hasLogVariant, bool fromOutputName)
{
    // OutputName serves as source and destination: with fromOutputName its present value is the
    // source, so it must be set before the call.
    if (!fromOutputName)
        settings.OutputName = settings.InputName;
    // The stem is a copy, so it stays valid while OutputName is overwritten below.
    const std::string stem = ResultStem(settings.OutputName);
    ++counter;
    if (hasLogVariant && settings.UseLogTransform == 1)
        settings.OutputName = Format("%s_%d-LOG%s", stem, counter, extension);
    else
        settings.OutputName = Format("%s_%d%s", stem, counter, extension);
    settings.OutputPath = JoinPath(settings.WorkingDirectory, settings.OutputName);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    // An inode number is unique only within its device, so both must match; hard links to one file
    // therefore compare as the same.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace orvelle
