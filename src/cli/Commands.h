// The subcommands of orvelle-batch. Each takes the arguments after its name
// and returns the process's exit status.
#pragma once

namespace orvelle::cli {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv, int first);
};

int RunBackground(int argc, char** argv, int first);
int RunApproximate(int argc, char** argv, int first);
int RunRemoveBackground(int argc, char** argv, int first);
int RunGenerate(int argc, char** argv, int first);
int RunKMeansPartitioning(int argc, char** argv, int first);
int RunHits(int argc, char** argv, int first);
int RunWellCorrection(int argc, char** argv, int first);
int RunSigma(int argc, char** argv, int first);
int RunImport(int argc, char** argv, int first);
int RunExport(int argc, char** argv, int first);
int RunNormalize(int argc, char** argv, int first);
int RunAssess(int argc, char** argv, int first);
int RunQc(int argc, char** argv, int first);
int RunAdvise(int argc, char** argv, int first);
int RunReplicates(int argc, char** argv, int first);
int RunCombine(int argc, char** argv, int first);
#ifdef ORVELLE_PICTURES
int RunRender(int argc, char** argv, int first);
int RunReport(int argc, char** argv, int first);
// Makes the process ready to paint pictures: Qt's offscreen platform, so no
// display is needed, and Qt's own notes kept off standard error.
void StartPainting();
#endif

}  // namespace orvelle::cli
