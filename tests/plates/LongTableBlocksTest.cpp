// A long table is read in blocks of lines on the thread pool: what it gives,
// and the first flaw it refuses, must not depend on where the blocks are cut
// or on how many threads read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ThreadPool.h"
#include "io/TableText.h"
#include "plates/Import.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::RecordingProgressHost;
using testing::TempDir;

// A long table of `plates` plates of 384 wells, several megabytes long so
// that it spans many blocks and rounds of blocks: plates named by number
// and by barcode, two replicates, line ends of every kind, blank lines, a
// quoted cell, and values that need all their digits. `edit(line, text)`
// may change the text of each line before it is added (line 1 is the
// header).
std::string Table(int plates, const std::function<void(size_t, std::string&)>& edit = {})
{
    std::string table;
    size_t number = 0;
    auto add = [&](std::string line, const char* end) {
        ++number;
        if (edit)
            edit(number, line);
        table += line;
        table += end;
    };
    add("plate,barcode,well,value,replicate", "\n");
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int p = 1; p <= plates; ++p)
        for (int w = 0; w < 384; ++w) {
            const int row = w % 16, column = w / 16 + 1;
            const std::string well =
                std::string(1, char('A' + row)) + (column < 10 ? "0" : "") + std::to_string(column);
            // Every seventh plate is named by its barcode alone.
            const std::string plate = p % 7 == 0 ? "" : std::to_string(p);
            const std::string barcode =
                p % 7 == 0 ? "\"BC," + std::to_string(p) + "\"" : "BC" + std::to_string(p);
            const std::string value =
                w == 5 ? "NA" : std::to_string(p) + "." + std::to_string(1000003 * w % 99991);
            add(plate + "," + barcode + "," + well + "," + value + "," + std::to_string(1 + w % 2),
                ends[(p + w) % 3]);
            if (w == 100)
                add("  \t", "\n");
        }
    return table;
}

struct Outcome {
    bool imported = false;
    std::string error;
    std::vector<std::string> files;  // the text of each file written, after its name
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << (outcome.imported ? "imported, " : "refused, ") << outcome.error << ", "
               << outcome.files.size() << " files";
}

// The whole import of the file `input` with the long table read on `pool`.
Outcome Import(const std::string& input, ThreadPool& pool)
{
    TempDir out;
    ImportOptions options;
    options.outputBase = out.File("s");
    options.pool = &pool;
    RecordingProgressHost progress;
    std::vector<std::string> written;
    Outcome outcome;
    outcome.imported = ImportPlateData({input}, options, progress, written, outcome.error);
    for (const std::string& path : written)
        outcome.files.push_back(std::filesystem::path(path).filename().string() + "\n" + ReadFile(path));
    return outcome;
}

// The long table `text` read and put together as the import does, in
// blocks of about `blockBytes` on `pool`: the texts of its assays and plate
// lists, or its refusal.
Outcome Read(const std::string& text, ThreadPool& pool, size_t blockBytes)
{
    auto read = [&](ImportedData& data, std::string& error) {
        TextLines lines(text, "t.csv");
        return ReadLongTable(lines, "t.csv", {}, data, error, &pool, blockBytes);
    };
    Outcome outcome;
    ImportedData data;
    std::vector<ImportedAssay> assays;
    outcome.imported =
        read(data, outcome.error) && AssembleImport(data, read, 0, {}, "", assays, outcome.error);
    for (const ImportedAssay& assay : assays)
        outcome.files.push_back(AssayText(assay.assay) + PlateListText(assay.plates));
    return outcome;
}

TEST(LongTableBlocks, OneThreadAndSeveralGiveTheSameAssaysAndTheSameFirstFlaw)
{
    const int plates = 60;  // about 520 kB
    const size_t lines = 1 + size_t(plates) * 385;
    // The line of plate p's well w, and the value cell to break there.
    auto lineOf = [](int p, int w) { return 2 + size_t(p - 1) * 385 + size_t(w) + (w > 100 ? 1 : 0); };
    auto breakValue = [](size_t at, const std::string& with) {
        return [at, with](size_t number, std::string& line) {
            if (number == at)
                line = line.substr(0, line.rfind(',', line.rfind(',') - 1) + 1) + with
                       + line.substr(line.rfind(','));
        };
    };
    auto at = [](size_t line) { return "t.csv, line " + std::to_string(line) + ": "; };
    struct Case {
        const char* what;
        std::function<void(size_t, std::string&)> edit;
        std::string error;  // empty: imported
    } cases[] = {
        {"a valid table", {}, ""},
        {"a value that is no number near the end", breakValue(lineOf(59, 200), "12abc"),
         at(lineOf(59, 200)) + "the value \"12abc\" is not a number."},
        {"two flaws: the first is named",
         [&](size_t number, std::string& line) {
             breakValue(lineOf(58, 3), "x")(number, line);
             if (number == lineOf(59, 0))
                 line += ",1";
         },
         at(lineOf(58, 3)) + "the value \"x\" is not a number."},
        {"a cell too many on the last line",
         [&](size_t number, std::string& line) {
             if (number == lines)
                 line += ",";
         },
         at(lines) + "the line holds 6 cells, the header 5."},
        {"a quote left open late in the file",
         [&](size_t number, std::string& line) {
             if (number == lineOf(50, 300))
                 line = "50,\"BC50,A01,1,1";
         },
         at(lineOf(50, 300)) + "a quoted cell holds a line break; each cell must end on its line."},
        {"a well given twice, far apart",
         [&](size_t number, std::string& line) {
             if (number == lineOf(57, 17))
                 line = "3,BC3,B01,1,2";
         },
         at(lineOf(57, 17)) + "the well B01 of plate 3 is given a second time (first at t.csv, line "
             + std::to_string(lineOf(3, 1)) + ")."},
        // Each plate is named by the line that last widened its wells,
        // however many blocks its lines are read in.
        {"plates of two formats",
         [&](size_t number, std::string& line) {
             if (number == lineOf(59, 383))
                 line = "59,BC59,P30,1,2";
         },
         "The import mixes plate formats: plate 1 (t.csv, line " + std::to_string(lineOf(1, 368))
             + ") is a 384-well plate, plate 59 (t.csv, line " + std::to_string(lineOf(59, 383))
             + ") a 1536-well plate. Give the format if they share one."},
        {"a line longer than 1 MiB late in the file",
         [&](size_t number, std::string& line) {
             if (number == lineOf(55, 9))
                 line += std::string(kLongestLine, ' ');
         },
         at(lineOf(55, 9)) + "the line is longer than 1 MiB; no plate-reader export writes such lines."},
    };
    ThreadPool one(1), two(2), three(3), seven(7);
    // Blocks of a single line, of a few lines, and larger ones cut anywhere.
    const std::pair<ThreadPool*, size_t> readings[] = {
        {&two, 1}, {&three, 300}, {&seven, 4096}, {&three, 65536}};
    for (const Case& c : cases) {
        const std::string text = Table(plates, c.edit);
        const Outcome first = Read(text, one, 0);
        EXPECT_EQ(first.imported, c.error.empty()) << c.what << ": " << first.error;
        EXPECT_EQ(first.error, c.error) << c.what;
        for (const auto& [pool, blockBytes] : readings)
            EXPECT_EQ(Read(text, *pool, blockBytes), first)
                << c.what << ", " << pool->Threads() << " threads, blocks of " << blockBytes << " bytes";
        if (first.imported) {
            ASSERT_EQ(first.files.size(), 2u);  // two replicates
            EXPECT_EQ(first.files[0].substr(0, first.files[0].find('\t')), "60 16 24\n1");
            // The whole import, its files read and written.
            TempDir dir;
            const std::string input = dir.Write("t.csv", text);
            const Outcome imported = Import(input, one);
            EXPECT_TRUE(imported.imported) << imported.error;
            EXPECT_EQ(imported.files.size(), 5u);  // each replicate and its plate list, and the screen file
            EXPECT_EQ(Import(input, seven), imported);
        }
    }
}

// The pieces of a text that NextText gives end at line ends, however the
// size asked for falls on CR, LF and CR LF, and together give the text.
TEST(LongTableBlocks, ATextReadInPiecesEndsEachPieceAtALineEnd)
{
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += "1,A" + std::to_string(i % 24 + 1) + "," + std::to_string(i)
                 + (i % 3 == 0   ? "\r\n"
                    : i % 3 == 1 ? "\n"
                                 : "\r");
    const std::string texts[] = {
        "\xEF\xBB\xBFplate,well\r\n\r\n  \n1,A1\r2,A2",
        lines,
        lines + "\r",
        lines + "no end",
    };
    for (const std::string& text : texts)
        for (const bool file : {false, true})
            for (const size_t size : {size_t(1), size_t(2), size_t(5), size_t(4096), size_t(1) << 22}) {
                TempDir dir;
                std::string error;
                std::optional<TextLines> read =
                    file ? TextLines::OpenFile(dir.Write("t.csv", text), "t.csv", error)
                         : std::optional<TextLines>(std::in_place, text, "t.csv");
                ASSERT_TRUE(read) << error;
                std::string joined;
                for (std::string_view piece; read->NextText(piece, size);) {
                    joined += piece;
                    // Every piece but the last ends at a line end that the
                    // next piece does not continue.
                    const size_t at = joined.size() + (text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
                    if (at < text.size()) {
                        ASSERT_TRUE(piece.back() == '\n' || piece.back() == '\r') << size;
                        ASSERT_FALSE(piece.back() == '\r' && text[at] == '\n') << size;
                    }
                }
                EXPECT_EQ(read->Error(), "");
                EXPECT_EQ(joined, text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text) << size;
            }
}

}  // namespace
}  // namespace orvelle
