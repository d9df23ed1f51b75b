// The one writer of result files: what stands at the result's name before,
// and what stands there after a committed, a discarded or an interrupted
// result.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "io/OutputGuard.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::TempDir;

namespace fs = std::filesystem;

size_t EntriesIn(const TempDir& dir)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(ResultFile, WhatStandsAtTheNameAfterACommit)
{
    enum class Before { Nothing, File, SymbolicLink, HardLink };
    const struct {
        const char* what;
        Before before;
    } cases[] = {
        {"a new name", Before::Nothing},
        {"an older file, its permissions kept", Before::File},
        {"a symbolic link: the file it leads to is replaced, the link stays", Before::SymbolicLink},
        {"a hard link: the name gets the new file, the other name keeps the old one", Before::HardLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.File("result.bgr");
        const std::string other = dir.File("elsewhere.bgr");
        if (c.before == Before::File) {
            dir.Write("result.bgr", "old\n");
            ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
        } else if (c.before != Before::Nothing) {
            dir.Write("elsewhere.bgr", "old\n");
            if (c.before == Before::SymbolicLink)
                fs::create_symlink(other, name);
            else
                fs::create_hard_link(other, name);
        }
        const size_t entries = EntriesIn(dir);

        ResultFile result;
        ASSERT_TRUE(result.Open(name));
        result.File().Write("new\n");
        // Until the commit the name keeps what it had.
        EXPECT_EQ(ReadFile(name), c.before == Before::Nothing ? "" : "old\n");
        std::string error;
        ASSERT_TRUE(result.Commit(error)) << error;

        EXPECT_EQ(ReadFile(name), "new\n");
        EXPECT_EQ(EntriesIn(dir), entries + (c.before == Before::Nothing ? 1 : 0));
        if (c.before == Before::File) {
            struct stat info {};
            ASSERT_EQ(::stat(name.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
        if (c.before == Before::SymbolicLink) {
            EXPECT_TRUE(fs::is_symlink(name));
            EXPECT_EQ(ReadFile(other), "new\n");
        }
        if (c.before == Before::HardLink) {
            EXPECT_EQ(ReadFile(other), "old\n");
        }
    }
}

// A result that is not committed, whether discarded, dropped or its
// temporary file removed by the clean-up of an interrupting signal, leaves
// the older file and nothing beside it.
TEST(ResultFile, AResultNotCommittedLeavesTheOlderFile)
{
    enum class End { Discard, Destroy, Signal };
    for (const End end : {End::Discard, End::Destroy, End::Signal}) {
        SCOPED_TRACE(static_cast<int>(end));
        TempDir dir;
        const std::string name = dir.Write("result.mtr", "old\n");
        {
            ResultFile result;
            ASSERT_TRUE(result.Open(name));
            result.File().Write("half of a new file");
            EXPECT_EQ(EntriesIn(dir), 2u);  // the temporary file beside it
            if (end == End::Discard)
                result.Discard();
            if (end == End::Signal)
                RemoveTemporaryResultFiles();
            if (end != End::Destroy) {
                EXPECT_EQ(EntriesIn(dir), 1u);
            }
        }
        EXPECT_EQ(ReadFile(name), "old\n");
        EXPECT_EQ(EntriesIn(dir), 1u);
    }
}

// The clean-up of an interrupting signal removes a work folder in use with
// everything in it, many files and folders within folders, and leaves one
// that was given back alone.
TEST(ResultFile, TheSignalCleanUpRemovesAWorkFolderInUse)
{
    TempDir dir;
    const std::string work = dir.File("work");
    std::filesystem::create_directories(work + "/inner/deeper");
    // More entries than one read of the folder returns.
    for (int i = 0; i < 300; ++i)
        dir.Write("work/a-rather-long-name-for-a-copy-of-an-input-" + std::to_string(i) + ".mtr", "x\n");
    dir.Write("work/inner/deeper/result.bgr", "x\n");
    const std::string given = dir.File("given");
    std::filesystem::create_directory(given);
    ForgetWorkFolder(RememberWorkFolder(given));
    const int slot = RememberWorkFolder(work);
    ASSERT_GE(slot, 0);
    RemoveTemporaryResultFiles();
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_TRUE(std::filesystem::exists(given));
    ForgetWorkFolder(slot);
}

}  // namespace
}  // namespace orvelle
