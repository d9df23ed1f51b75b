// The checks of an import's names.
#include "plates/ImportRequest.h"

#include "io/ResultName.h"
#include "io/TextFiles.h"

namespace orvelle {

// Makes its refusals first, each giving an empty string and a message, then takes an output name
// holding a '/' as the whole path and joins any other name, or the first input's stem, to the
// folder.
std::string ImportOutputBase(const ImportRequest& request, std::string& error)
{
    if (request.inputs.empty()) {
        error = "no file to import named";
        return {};
    }
    if (request.output == "-") {
        error = "--output needs a file name: standard output (-) takes only a table or a page";
        return {};
    }
    const bool ownDirectory = request.output.find('/') != std::string::npos;
    if (request.directoryGiven && ownDirectory) {
        error =
            "--output " + request.output
            + " names its own directory: leave out --workdir, or give --output a name without a directory";
        return {};
    }
    if (ownDirectory)
        return request.output;
    // front() needs the refusal of an empty input list above.
    const std::string name =
        request.output.empty() ? ResultStem(FileNameOf(request.inputs.front())) : request.output;
    return JoinPath(request.directory, name);
}

}  // namespace orvelle
