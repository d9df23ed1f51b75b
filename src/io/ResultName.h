// Names and paths of result files.
//
// A numbered result is named from the input file's name cut at its first '.',
// an underscore, the kind's counter and, where the kind has it and the
// logarithmic transformation is on, "-LOG": run.2005.mtr with the counter
// going to 4 gives run_4-LOG.bgr. Results are written into WorkingDirectory.
// Every name and path of a result comes from here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/ApplicationSettings.h"

namespace orvelle {

// The name cut before its first '.' (the whole name when it has none).
std::string ResultStem(std::string_view name);

// The directory joined with the name by the native separator. A directory
// that already ends with a separator gets none added; an empty directory
// means the process's current directory, so the path is the bare name.
std::string JoinPath(std::string_view directory, std::string_view name);

// The name of a numbered result: the stem, an underscore, the number, "-LOG"
// when `log`, and `suffix` (an extension such as ".bgr", or what the kind puts
// after the number, such as "_gr2.mtr" for a k-means group file).
std::string NumberedName(std::string_view stem, int number, bool log, std::string_view suffix);

// Puts `name` into OutputName and its path in WorkingDirectory into OutputPath.
void PlaceResult(ApplicationSettings& settings, std::string name);

// Increases `counter` by one and, with KeepEarlierResults, on past every
// number whose result `taken` says exists already; returns the new value.
int NextResultNumber(const ApplicationSettings& settings, int& counter,
                     const std::function<bool(int)>& taken);

// Whether a file (or anything else) exists at the path.
bool PathExists(const std::string& path);

// Forms the result's name and path in OutputName and OutputPath: from
// InputName, or from OutputName when `fromOutputName` (the approximation names
// its result after the background it reads). Increases `counter` first
// (NextResultNumber).
void MakeResultName(ApplicationSettings& settings, std::string_view extension, int& counter,
                    bool hasLogVariant, bool fromOutputName = false);
// The same for a result whose values were log-transformed exactly when `log`,
// whatever UseLogTransform says.
void MakeResultNameLogged(ApplicationSettings& settings, std::string_view extension, int& counter, bool log);

// True when both paths name the same existing file (after following links
// and resolving "." and ".."); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orvelle
