// What a user of a terminal relies on from every orvelle-batch command: it
// names each file it writes, and a missing input is named as missing.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::testing {
namespace {

// Replaces every "{NAME}" of `text` by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    // The pairs are applied in order, each over the whole text, so a value put in early is
    // searched again for the keys that come after it. A placeholder without a pair stays in the
    // text as it is.
    for (const auto& [name, value] : values) {
        const std::string key = "{" + name + "}";
        // The search goes on behind the inserted value, not at its start: a value that contained
        // its own key would otherwise be replaced without end.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// The distinct lines of a text, without their newlines. Order and repetition are lost, so a path
// printed twice counts as printed once; a last line without a newline is kept too.
std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// A screen of 12 plates with controls, imported by the tool, and its
// background and approximation beside it.
struct Screen {
    TempDir dir;
    std::string assay, table, layout, background, approximation;

    // The steps build on each other: the import makes the assay, the background is computed from
    // it, and the approximation from the background. A constructor cannot use ASSERT, so a step
    // that fails is recorded but the later ones still run, and the test goes on with files that
    // may not exist.
    Screen()
    {
        std::string text = "plate,well,value\n", roles = "plate,well,role\n";
        for (int p = 1; p <= 12; ++p) {
            // Each plate has 96 wells with whole values from 100 to 116, the same on every run.
            // The letter counts by its character code: for plate 1, well A1, 7 + 65 * 3 + 5 = 207,
            // and 207 % 17 = 3 gives 103.
            for (char row = 'A'; row <= 'H'; ++row)
                for (int column = 1; column <= 12; ++column)
                    text += std::to_string(p) + "," + row + std::to_string(column) + ","
                            + std::to_string(100 + (p * 7 + row * 3 + column * 5) % 17) + "\n";
            // One negative and one positive control per plate, in opposite corners; the layout
            // names no other well.
            roles += std::to_string(p) + ",A1,negative\n" + std::to_string(p) + ",H12,positive\n";
        }
        table = dir.Write("table.csv", text);
        layout = dir.Write("roles.csv", roles);
        // The inputs get a folder of their own, apart from the result folders whose contents the
        // tests examine.
        std::filesystem::create_directory(dir.File("in"));
        assay = dir.File("in/s.mtr");
        // The output is named without an extension, while the steps below read in/s.mtr: they
        // depend on the import adding it.
        EXPECT_EQ(RunTool(dir, "import --layout " + Quoted(layout) + " --output " + Quoted(dir.File("in/s"))
                                   + " " + Quoted(table))
                      .status,
                  0);
        EXPECT_EQ(RunTool(dir, "background --workdir " + Quoted(dir.File("in")) + " " + Quoted(assay)).status,
                  0);
        // The name is spelled out here, not taken from what the tool printed: the stem of the
        // assay, the number 1 and the -LOG mark. The approximation below adds a number of its own
        // to that stem, giving s_1-LOG_1.apr. A change of either scheme breaks the cases that read
        // these files.
        background = dir.File("in/s_1-LOG.bgr");
        EXPECT_EQ(
            RunTool(dir, "approximate --workdir " + Quoted(dir.File("in")) + " " + Quoted(background)).status,
            0);
        approximation = dir.File("in/s_1-LOG_1.apr");
    }
};

TEST(BatchManners, EveryCommandPrintsEveryPathItWrites)
{
    Screen screen;
    // {O} is an empty folder that receives every result of the case.
    const char* const cases[] = {
        "generate --plates 5 {O}/g.mtr",
        "import --layout {L} --output {O}/imported {T}",
        "export --output {O}/s.csv {A}",
        "background --workdir {O} {A}",
        "approximate --workdir {O} {B}",
        "remove-background --background {P} --output {O}/corrected.mtr {A}",
        "well-correction --reports-dir {O} --output {O}/wc.mtr {A}",
        "hits --workdir {O} --list {O}/hits.csv {A}",
        "sigma --workdir {O} {A}",
        "kmeans --min-groups 2 --max-groups 4 --groups 2 --workdir {O} {A}",
        "normalize --method zscore --workdir {O} {A}",
        "assess --workdir {O} {A}",
        "qc --workdir {O} {A}",
        "advise --workdir {O} {A}",
#ifdef ORVELLE_PICTURES
        "render --output {O}/p.png {A}",
        "report --output {O}/r.html {A}",
#endif
    };
    int count = 0;
    for (const char* c : cases) {
        // A new folder for each case (out1, out2, ...), so that whatever is found in it comes from
        // this command alone.
        const std::string out = screen.dir.File("out" + std::to_string(++count));
        std::filesystem::create_directory(out);
        // The paths are quoted for the command line; a rest such as /g.mtr follows the quoted
        // folder directly and belongs to the same argument.
        const std::string arguments = Fill(c, {{"O", Quoted(out)},
                                               {"A", Quoted(screen.assay)},
                                               {"B", Quoted(screen.background)},
                                               {"P", Quoted(screen.approximation)},
                                               {"L", Quoted(screen.layout)},
                                               {"T", Quoted(screen.table)}});
        SCOPED_TRACE(arguments);
        const ToolRun run = RunTool(screen.dir, arguments);
        // A command that fails ends the whole test here, so the cases after it are not run.
        ASSERT_EQ(run.status, 0) << run.err;
        // Only standard output counts, and a path must fill its line: one inside a sentence, or
        // with blanks around it, is not found.
        const std::set<std::string> printed = Lines(run.out);
        std::vector<std::string> written;
        // The walk goes into subfolders and lists the folders themselves as well, so a command
        // that creates one has to print its path too. Each path starts with the folder as spelled
        // in `out`, and the tool must print that same spelling.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            written.push_back(entry.path().string());
        // Without this check a command that wrote nothing would pass, as the loop below would have
        // nothing to look for.
        EXPECT_FALSE(written.empty());
        for (const std::string& path : written)
            EXPECT_TRUE(printed.count(path) == 1) << path << " is not printed in:\n" << run.out;
    }
}

TEST(BatchManners, AMissingFileIsNamedAsMissing)
{
    Screen screen;
    // {M} is a file that does not exist; the message heads with the file at
    // fault, never with an input that is there.
    const struct {
        // Both texts are filled from the same values, so {M} in the message becomes exactly the
        // path given on the command line.
        const char* arguments;
        const char* message;
    } cases[] = {
        {"background {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"approximate {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"remove-background --background {M} --output {O}/c.mtr {A}",
         "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"remove-background --background {P} --output {O}/c.mtr {M}",
         "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"well-correction --output {O}/c.mtr {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"hits {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"sigma {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"kmeans {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"normalize --method zscore {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"assess {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"qc {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"advise {M}", "orvelle-batch: {M}: No Input File Open: no such file\n"},
        {"qc --layout {M} {A}",
         "orvelle-batch: {M}: The file {M} cannot be opened for reading: no such file.\n"},
        {"assess --layout {M} {A}",
         "orvelle-batch: {M}: The file {M} cannot be opened for reading: no such file.\n"},
        {"normalize --method zscore --layout {M} {A}",
         "orvelle-batch: {M}: The file {M} cannot be opened for reading: no such file.\n"},
        {"advise --layout {M} {A}",
         "orvelle-batch: {M}: The file {M} cannot be opened for reading: no such file.\n"},
        {"export {M}", "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
        {"import {M}", "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
        {"import --layout {M} {T}",
         "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
        {"import --flags {M} {T}",
         "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
#ifdef ORVELLE_PICTURES
        {"render --output {O}/p.png {M}",
         "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
        {"report --output {O}/r.html {M}",
         "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
        {"report --layout {M} --output {O}/r.html {A}",
         "orvelle-batch: The file {M} cannot be opened for reading: no such file.\n"},
#endif
    };
    // The folder exists and only the file is absent, so the failure is about the file itself. The
    // one name serves every case, whatever kind of file the command reads there.
    const std::string missing = screen.dir.File("in/none.csv");
    // All cases can share one folder because each must leave it empty; a file left by one case
    // would also fail those after it.
    const std::string out = screen.dir.File("out");
    std::filesystem::create_directory(out);
    for (const auto& c : cases) {
        // Unlike in the test above, the paths are not quoted, since quotes would also end up in
        // the expected message. {B} and {L} have no value here, so a new case that uses them needs
        // a pair added.
        const std::vector<std::pair<std::string, std::string>> values = {{"O", out},
                                                                         {"A", screen.assay},
                                                                         {"P", screen.approximation},
                                                                         {"T", screen.table},
                                                                         {"M", missing}};
        const std::string arguments = Fill(c.arguments, values);
        SCOPED_TRACE(arguments);
        const ToolRun run = RunTool(screen.dir, arguments);
        // The status is 1, a failure while running, and not the 2 of a usage error: the arguments
        // themselves are accepted.
        EXPECT_EQ(run.status, 1);
        // The whole error text is compared, so an additional warning or a second message fails the
        // case as well.
        EXPECT_EQ(run.err, Fill(c.message, values));
        // A command given an output path must not have created that file, not even an empty one,
        // before it found its input missing.
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
}

}  // namespace
}  // namespace orvelle::testing
