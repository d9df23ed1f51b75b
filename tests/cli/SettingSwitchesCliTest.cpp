// The settings switches several commands share: each command takes exactly
// the ones its help lists, and refuses the others as unknown options.
#include <gtest/gtest.h>

#include <string>

#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

TEST(SettingSwitches, EachCommandTakesTheSwitchesItsHelpLists)
{
    TempDir dir;
    // Each command with the options it cannot run without and an input that
    // is not there: a switch it takes gets as far as the missing file (1),
    // one it does not take is a usage error (2).
    struct Command {
        std::string name;
        std::string required;
        std::string input;
    };
    const Command commands[] = {
        {"advise", "", "missing.mtr"},
        {"assess", "", "missing.mtr"},
        {"qc", "", "missing.mtr"},
        {"normalize", "--method percent-of-control", "missing.mtr"},
        {"background", "", "missing.mtr"},
        {"hits", "", "missing.mtr"},
        {"sigma", "", "missing.mtr"},
        {"remove-background", "--background missing.bgr --output out.mtr", "missing.mtr"},
        {"well-correction", "--output out.mtr", "missing.mtr"},
        {"replicates", "", "missing.screen"},
    };
    const char* const switches[][2] = {
        {"--no-log", ""},        {"--no-outliers", ""}, {"--no-inhibition", ""}, {"--outlier-sigma", " 2.5"},
        {"--hit-sigma", " 1.5"},
    };
    for (const Command& command : commands) {
        const ToolRun help = RunTool(dir, command.name + " --help");
        ASSERT_EQ(help.status, 0) << command.name;
        for (const auto& [name, value] : switches) {
            const bool listed = help.out.find("\n  " + std::string(name) + " ") != std::string::npos;
            const std::string arguments =
                command.name + " " + command.required + " " + name + value + " " + command.input;
            SCOPED_TRACE(arguments);
            const ToolRun run = RunTool(dir, arguments);
            if (listed) {
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_NE(run.err.find(command.input), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.status, 2) << run.err;
                EXPECT_NE(run.err.find("unknown option '" + std::string(name) + "'"), std::string::npos)
                    << run.err;
            }
        }
    }
}

}  // namespace
}  // namespace orvelle
