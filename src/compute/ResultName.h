// Names and paths of result files.
//
// A numbered result is named from the input file's name cut at its first '.',
// an underscore, the kind's counter and, where the kind has it and the
// logarithmic transformation is on, "-LOG": run.2005.mtr with the counter
// going to 4 gives run_4-LOG.bgr. Results are written into WorkingDirectory.
#pragma once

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

// Forms the result's name and path in OutputName and OutputPath: from
// InputName, or from OutputName when `fromOutputName` (the approximation names
// its result after the background it reads). Increases `counter` first.
void MakeResultName(ApplicationSettings& settings, std::string_view extension, int& counter,
                    bool hasLogVariant, bool fromOutputName = false);

// True when both paths name the same existing file (after following links
// and resolving "." and ".."); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orvelle
