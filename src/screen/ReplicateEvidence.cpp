// The replicates' evidence on a correction.
#include "screen/ReplicateEvidence.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "compute/ApproximateBackground.h"
#include "compute/EvaluateBackground.h"
#include "compute/RemoveBackground.h"
#include "compute/WellCorrection.h"
#include "core/TextFormat.h"
#include "io/ResultName.h"
#include "quality/QualityComputations.h"

namespace orvelle {

namespace {

// A folder of its own under the system's temporary folder, removed with
// what the corrections left in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code ignored;
        // mkdtemp writes the name it chose over the X's in place, so the pattern has to be a
        // string of its own. When it fails, path_ stays empty, which is how ReplicateEvidenceFor
        // learns that there is no folder.
        std::string pattern =
            (std::filesystem::temp_directory_path(ignored) / "orvelle-evidence-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        // Taking an error code keeps a failed removal from throwing a filesystem error out of the
        // destructor, which would end the program.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still
    // needs it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Messages of the corrections, kept for the error of the evidence.
class KeptMessages final : public Messages {
public:
    // Each warning replaces the one before, so the error of the evidence quotes the last one given
    // before the failure.
    void Warning(std::string_view text) override { last = std::string(text); }
    void FileWarning(std::string_view file, std::string_view text, std::string_view cause) override
    {
        last = Format("%s: %s%s%s", file, text, cause.empty() ? "" : ": ", cause);
    }
    // Information is dropped so that it cannot displace a warning in `last`.
    void Information(std::string_view) override {}
    std::string last;
};

// The replicate at `path` corrected as the advisor corrects an assay, into
// `corrected`.
bool Corrected(ComputationContext& context, const std::string& path, const std::string& correction,
               const WellRoles& roles, const MedianPolishOptions& options, const std::string& folder,
               Assay& corrected, std::string& error)
{
    // The steps below change the input, the counters and the output path, so they work on a copy
    // and the caller's settings keep their values.
    ApplicationSettings settings = context.settings;
    settings.WorkingDirectory = folder;
    settings.InputPath = path;
    settings.InputName = FileNameOf(path);
    settings.NormCounter = settings.BgrCounter = settings.AprCounter = 0;
    KeptMessages messages;
    SilentProgressHost silent;
    // The steps share `settings` through this context: each leaves the path of its result in
    // OutputPath, where the code below picks it up.
    ComputationContext inner{settings, messages, silent, nullptr, context.errorStream, context.inputs};
    const auto failed = [&](const std::string& fallback) {
        error = messages.last.empty() ? fallback : messages.last;
        return false;
    };
    const std::string failure = Format("The correction %s of %s failed.", correction, path);
    // Without a correction no step runs, and the replicate itself is read at the end.
    std::string result = path;
    if (const std::optional<Normalization> method = NormalizationByName(correction)) {
        CNormalize normalize(inner, *method, roles, options);
        if (normalize.Run() != 1)
            return failed(failure);
        result = settings.OutputPath;
    } else if (correction == kBackgroundRemoval) {
        CEvaluateBackground evaluate(inner);
        if (evaluate.Run() != 1)
            return failed(failure);
        // The path is saved before the approximation runs, because that step reports its result in
        // the same OutputPath. If the approximation fails or sets its error flag, the evaluated
        // background is used as it is, and the correction still goes on.
        std::string background = settings.OutputPath;
        CApproximateBackground approximate(inner);
        if (approximate.Run() == 1 && settings.ApproximationErrorFlag == 0)
            background = settings.OutputPath;
        // The background is removed from the replicate itself, so the input is pointed at it again
        // after the two background steps, and the background is handed over separately.
        settings.InputPath = path;
        settings.InputName = FileNameOf(path);
        settings.BackgroundPath = background;
        MakeResultName(settings, "_background-removal.mtr", settings.NormCounter, true);
        CRemoveBackground remove(inner);
        if (remove.Run() != 1)
            return failed(failure);
        result = settings.OutputPath;
    } else if (correction == kWellCorrectionMethod) {
        MakeResultName(settings, "_well-correction.mtr", settings.NormCounter, true);
        CWellCorrection correct(inner, folder);
        if (correct.Run() != 1)
            return failed(failure);
        result = settings.OutputPath;
    } else if (correction != kNoCorrection) {
        // Without this branch an unknown name would fall through with `result` still at the
        // replicate, and raw values would pass for corrected ones.
        error = Format("There is no correction %s.", correction);
        return false;
    }
    if (!ReadAssayFile(result, corrected, error))
        return false;
    // The uncorrected assay as the corrections see it.
    if (correction == kNoCorrection && settings.UseLogTransform == 1)
        LogTransform(corrected, 1.0);
    return true;
}

}  // namespace

bool ReplicateEvidenceFor(ComputationContext& context, const std::string& replicateA,
                          const std::string& replicateB, const std::string& correction,
                          const WellRoles& roles, const HitThreshold& threshold,
                          const MedianPolishOptions& options, ReplicateEvidence& evidence, std::string& error)
{
    // The evidence is reset before anything can fail, so after a false return it holds the name of
    // the correction and no figures from an earlier call.
    evidence = ReplicateEvidence();
    evidence.correction = correction;
    // The folder lives until the function returns. Both corrected assays are in memory by then, so
    // removing it loses nothing.
    ScratchFolder folder;
    if (folder.path().empty()) {
        error = "No folder can be made for the corrections of the replicates.";
        return false;
    }
    Assay a, b;
    // A is corrected and read into memory before B starts, so B's files in the shared folder
    // cannot disturb A's values. When A fails, B is not run and the error is A's.
    if (!Corrected(context, replicateA, correction, roles, options, folder.path(), a, error)
        || !Corrected(context, replicateB, correction, roles, options, folder.path(), b, error))
        return false;
    if (a.P != b.P || a.R != b.R || a.C != b.C) {
        error = Format("The replicates %s and %s differ in shape.", replicateA, replicateB);
        return false;
    }
    const PlateHits hitsA = FindHits(a, roles, threshold), hitsB = FindHits(b, roles, threshold);
    std::vector<double> valuesA, valuesB;
    for (int p = 1; p <= a.P; ++p)
        for (int w = 1; w <= a.Wells(); ++w) {
            if (!roles.IsSample(p, w))
                continue;
            // Missing values are added as well, to both vectors at once, so that entry k is the
            // same well in each; AgreementOf drops the incomplete pairs.
            valuesA.push_back(a.at(p, w));
            valuesB.push_back(b.at(p, w));
            // Plates and wells count from 1, the marks from 0: well 3 of plate 2 with 96 wells a
            // plate is 96 + 2 = 98.
            const size_t i = size_t(p - 1) * size_t(a.Wells()) + size_t(w - 1);
            const bool hitA = hitsA.hit[i] != 0, hitB = hitsB.hit[i] != 0;
            evidence.hits.hitsA += hitA ? 1 : 0;
            evidence.hits.hitsB += hitB ? 1 : 0;
            evidence.hits.both += hitA && hitB ? 1 : 0;
        }
    evidence.agreement = AgreementOf(valuesA, valuesB);
    return true;
}

}  // namespace orvelle
