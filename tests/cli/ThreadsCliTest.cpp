// orvelle-batch --threads and ORVELLE_THREADS: every result is the same,
// byte for byte, whatever number of threads computes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

// The files of a directory by name, with their bytes.
std::map<std::string, std::string> Results(const std::string& directory)
{
    // Keyed by name, so the order in which the directory is listed, which is unspecified, cannot
    // affect a comparison.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

TEST(BatchThreads, ResultsAreTheSameForEveryThreadCount)
{
    TempDir dir;
    // Large enough for the reader to cut the values into several blocks.
    const std::string assay = dir.File("screen.mtr");
    // 300 plates of 16 x 24 wells make 115200 values.
    ASSERT_EQ(
        RunTool(dir, "generate --plates 300 --rows 16 --columns 24 --edge-effect 6 --hit-rate 0.01 --seed 5 "
                         + Quoted(assay))
            .status,
        0);
    // {D} stands for the output directory, filled in separately for each way, so no run sees or
    // overwrites the results of another.
    const std::string commands[] = {
        "background --workdir {D} " + Quoted(assay),
        "hits --workdir {D} " + Quoted(assay),
        "sigma --mode mean-sigma --mean-sigma 2 --workdir {D} " + Quoted(assay),
        "well-correction --reports-dir {D} --output {D}/wc.mtr " + Quoted(assay),
        "kmeans --min-groups 2 --max-groups 4 --groups 2 --workdir {D} " + Quoted(assay),
    };
    // The thread count as an option before or after the command, or from
    // the environment.
    struct Way {
        // The three parts are joined without separators, so this one ends with a blank and the
        // next begins with one.
        const char* before;
        const char* after;
        // Null leaves ORVELLE_THREADS unset by this test.
        const char* environment;
    } ways[] = {{"--threads 1 ", "", nullptr},
                {"--threads=2 ", "", nullptr},
                {"", " --threads 7", nullptr},
                {"", "", "7"}};
    std::map<std::string, std::string> reference;
    for (size_t w = 0; w < std::size(ways); ++w) {
        const std::string out = dir.File("out" + std::to_string(w));
        std::filesystem::create_directory(out);
        // The tool inherits the variable from this process, so it has to be set before the
        // commands run and removed before the next way.
        if (ways[w].environment != nullptr)
            ::setenv("ORVELLE_THREADS", ways[w].environment, 1);
        // Taken by value, since the placeholder is replaced in the copy and the next way needs it
        // again.
        for (std::string command : commands) {
            // Each search starts from the front and ends when no {D} is left; well-correction has
            // two.
            for (size_t at; (at = command.find("{D}")) != std::string::npos;)
                command.replace(at, 3, Quoted(out));
            const std::string line = ways[w].before + command + ways[w].after;
            const ToolRun run = RunTool(dir, line);
            ASSERT_EQ(run.status, 0) << line << "\n" << run.err;
        }
        ::unsetenv("ORVELLE_THREADS");
        const std::map<std::string, std::string> files = Results(out);
        // Keeps the comparison from passing on directories that are empty or nearly so.
        EXPECT_GE(files.size(), 10u);
        // The first way, one thread, sets the reference. The maps compare names as well as bytes,
        // so a missing, extra or differently named file also counts as a difference; a failure
        // prints the way, not the files.
        if (w == 0)
            reference = files;
        else
            EXPECT_TRUE(files == reference) << "way " << w;
    }
}

TEST(BatchThreads, RefusesACountThatIsNoCount)
{
    TempDir dir;
    // Two plates of 1 x 2 wells, then their four values.
    const std::string assay = dir.Write("a.mtr", "2 1 2 1 2 3 4");
    // 0 and 1025 lie just outside the accepted range; the others are negative, not a number, not
    // whole, or empty.
    for (const char* count : {"0", "-1", "1025", "two", "1.5", ""}) {
        // The quotes keep the empty count as an argument of its own; without them "background"
        // would be taken as the count.
        const ToolRun run =
            RunTool(dir, std::string("--threads '") + count + "' background " + Quoted(assay));
        EXPECT_EQ(run.status, 2) << count;
        EXPECT_NE(run.err.find("--threads needs a whole number from 1 to 1024"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace orvelle
