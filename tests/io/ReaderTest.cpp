// The assay reader: layout, well order, tolerated forms, refused files.
#include <gtest/gtest.h>

#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/AssayFile.h"
#include "support/Recording.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace orvelle {
namespace {

TEST(AssayReader, WellsRunDownTheColumns)
{
    // 2 plates of 8 x 12: the third number of the body is well 2 (row 2,
    // column 1) of plate 1.
    std::string text = "2 8 12\n";
    // Each value is its own position in the body, 0 to 2 * 96 - 1 = 191, so a value read back
    // tells where it came from. The line breaks after every seventh number fit neither plates nor
    // wells, which shows that they carry no meaning.
    for (int k = 0; k < 192; ++k)
        text += std::to_string(k) + (k % 7 == 0 ? "\n" : " ");
    NumberScanner scanner(text);
    Assay assay;
    std::string error;
    ASSERT_TRUE(ReadAssayHeader(scanner, "a.mtr", assay, error)) << error;
    ASSERT_TRUE(ReadAssayValues(scanner, "a.mtr", assay, error)) << error;
    EXPECT_EQ(assay.P, 2);
    // The plates of one well stand side by side in the file, so well w of plate p is number (w -
    // 1) * 2 + p - 1: well 2 is number 2 on plate 1 and number 3 on plate 2.
    EXPECT_EQ(assay.at(1, 2), 2.0);
    EXPECT_EQ(assay.at(2, 2), 3.0);
    const PlateMatrix plate = ExtractPlate(assay, 1);
    EXPECT_EQ(plate.at(2, 1), 2.0);
    // Well 9 of plate 1 is number (9 - 1) * 2 + 0 = 16 of the body.
    EXPECT_EQ(plate.at(1, 2), 16.0);  // well 9 is row 1 of column 2
}

}  // namespace
}  // namespace orvelle

namespace orvelle {
namespace {

// Reads a whole assay from text, as the computations do.
bool ReadText(const std::string& text, Assay& assay, std::string& error)
{
    // Both steps share one scanner: the values are read from where the header left it, and their
    // number comes from the counts the header put into the assay, so the order cannot be changed.
    NumberScanner scanner(text);
    return ReadAssayHeader(scanner, "plate_run.mtr", assay, error)
           && ReadAssayValues(scanner, "plate_run.mtr", assay, error);
}

TEST(AssayReader, AcceptsWhatFormattedInputAccepts)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"crlf and tabs", "1 2 1\r\n1.5\t-2\r\n"},
        {"signs and exponents", "1 2 1 +1.5 -2e0"},
        {"trailer after the last value",
         "1 2 1 1.5 -2\n\nPlate numbers in the source file <a.mtr>:\n1\t\t\n"},
        {"values on one line", "1 2 1 1.5 -2"},
    };
    for (const Case& c : cases) {
        Assay assay;
        std::string error;
        ASSERT_TRUE(ReadText(c.text, assay, error)) << c.name << ": " << error;
        EXPECT_EQ(assay.at(1, 1), 1.5) << c.name;
        EXPECT_EQ(assay.at(1, 2), -2.0) << c.name;
    }
}

TEST(AssayReader, ReadsMissingValuesAsNan)
{
    Assay assay;
    std::string error;
    // The last value is exactly the limit of 1e150 and is accepted; only values beyond it are
    // refused.
    ASSERT_TRUE(ReadText("1 2 2 nan -nan NaN 1e150", assay, error)) << error;
    EXPECT_TRUE(std::isnan(assay.at(1, 1)));
    EXPECT_TRUE(std::isnan(assay.at(1, 2)));
    EXPECT_TRUE(std::isnan(assay.at(1, 3)));
    EXPECT_EQ(assay.at(1, 4), 1e150);
}

TEST(AssayReader, RefusesMalformedFilesNamingThem)
{
    // Positions in the messages count from 1. With 3 plates, inf is number k = 5 counted from 0,
    // hence plate 5 % 3 + 1 = 3 and well 5 / 3 + 1 = 2. Long tokens are quoted by their first 20
    // characters and unprintable bytes as question marks. The binary text is built with its
    // length, 8 characters and 3 bytes.
    struct Case {
        const char* name;
        std::string text;
        const char* expected;  // part of the message
    } cases[] = {
        {"empty file", "", "does not start with three positive integers"},
        {"header only", "2 2 2", "incomplete: 8 values expected, 0 found"},
        {"zero count", "0 8 12 1", "does not start with three positive integers"},
        {"negative count", "2 -8 12 1", "does not start with three positive integers"},
        {"non-numeric count", "two 8 12", "does not start with three positive integers"},
        {"decimal count", "2.0 8 12", "does not start with three positive integers"},
        {"count beyond int", "2 3000000000 12", "does not start with three positive integers"},
        {"product beyond memory", "2000000000 2000000000 2000000000", "more values than can be held"},
        {"fewer values", "2 2 2 1 2 3 4 5 6", "incomplete: 8 values expected, 6 found"},
        {"non-number in the middle", "1 2 2 1 2 x 4", "holds \"x\" where value 3 of 4 should stand"},
        {"decimal comma", "1 2 1 1,5 2", "holds \"1,5\" where value 1 of 2"},
        {"binary bytes", std::string("1 1 2 1 \x01\x02\xff", 11), "holds \"???\" where value 2 of 2"},
        // Value k of the file is well k / P + 1 of plate k % P + 1.
        {"infinity", "3 2 2 1 2 3 4 5 inf 7 8 9 10 11 12",
         "holds \"inf\" at plate 3, well 2: it is not a finite number."},
        {"minus infinity", "1 1 2 -Infinity 2",
         "holds \"-Infinity\" at plate 1, well 1: it is not a finite number."},
        {"overflow", "2 2 1 1 2 3 1e999", "holds \"1e999\" at plate 2, well 2: it is not a finite number."},
        {"500-digit integer", "1 1 1 " + std::string(500, '9'),
         "holds \"99999999999999999999...\" at plate 1, well 1: it is not a finite number."},
        {"beyond 1e150", "2 1 2 1 -1.1e150 3 4",
         "holds \"-1.1e150\" at plate 2, well 1: values beyond 1e150 in magnitude cannot be standardised."},
        {"the first flaw in file order", "2 1 2 1 x 1e999 y", "holds \"x\" where value 2 of 4 should stand"},
        {"a long token", "1 1 2 1 " + std::string(5000, '1'),
         "holds \"11111111111111111111...\" where value 2 of 2"},
    };
    for (const Case& c : cases) {
        Assay assay;
        std::string error;
        EXPECT_FALSE(ReadText(c.text, assay, error)) << c.name;
        EXPECT_NE(error.find("plate_run.mtr"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(SingleMatrixReader, ReadsRowsThenColumnsAsFloatOrDouble)
{
    // Unlike an assay, a single matrix is stored row after row: with 3 columns the fourth number
    // opens row 2. The irregular blanks and the missing final line break must not matter.
    NumberScanner scanner(" 2  3\n1  2  3  \n4  5  6  ");
    SingleMatrix<float> matrix;
    std::string error;
    int rows = 0, columns = 0;
    ASSERT_TRUE(ReadSingleMatrixHeader(scanner, "a.bgr", rows, columns, error));
    ASSERT_TRUE(ReadSingleMatrixValues(scanner, "a.bgr", rows, columns, matrix, error)) << error;
    ASSERT_EQ(matrix.rows(), 2);
    ASSERT_EQ(matrix.columns(), 3);
    EXPECT_EQ(matrix.at(1, 3), 3.0f);
    EXPECT_EQ(matrix.at(2, 1), 4.0f);
    EXPECT_EQ(std::vector<float>(matrix.cells().begin(), matrix.cells().end()),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));

    NumberScanner shortFile("2 3 1 2 3");
    SingleMatrix<double> partial;
    // The header alone is sound, so the first step succeeds and sets 2 x 3 again; the missing
    // values show only when the second step finds 3 of the 6.
    ASSERT_TRUE(ReadSingleMatrixHeader(shortFile, "b.apr", rows, columns, error));
    EXPECT_FALSE(ReadSingleMatrixValues(shortFile, "b.apr", rows, columns, partial, error));
    EXPECT_EQ(error, "The file b.apr is incomplete: 6 values expected, 3 found");
}

TEST(InputText, OpensRegularFilesOnlyAndSkipsAByteOrderMark)
{
    testing::TempDir dir;
    EXPECT_FALSE(InputText::Open(dir.File("missing.mtr")));
    EXPECT_FALSE(InputText::Open(dir.path().string()));  // a directory
    const std::string path = dir.Write("bom.mtr",
                                       "\xEF\xBB\xBF"
                                       "1 1 1 4.5");
    std::optional<InputText> input = InputText::Open(path);
    ASSERT_TRUE(input);
    NumberScanner scanner = input->Scanner();
    Assay assay;
    std::string error;
    // Were the byte order mark left in front, the first token would not be the integer 1 and the
    // header would be refused.
    ASSERT_TRUE(ReadAssayHeader(scanner, "bom.mtr", assay, error)) << error;
    ASSERT_TRUE(ReadAssayValues(scanner, "bom.mtr", assay, error)) << error;
    EXPECT_EQ(assay.at(1, 1), 4.5);
}

TEST(PlateRoutines, LogTransformChoosesByTheSmallestValue)
{
    struct Case {
        std::vector<double> values;
        double start;
        std::vector<double> expected;
    } cases[] = {
        {{2.0, 5.0}, 1.0, {std::log(2.0), std::log(5.0)}},            // all positive: ln x
        {{-4.0, 1.0}, 1.0, {std::log(-4.0 + 1 + 4), std::log(6.0)}},  // smallest -4: ln(x + 5)
        {{0.0, 3.0}, 1.0, {std::log(1.0), std::log(4.0)}},            // smallest 0: ln(x + 1)
        {{2.0, 5.0}, 0.0, {std::log(3.0), std::log(6.0)}},            // start 0: ln(x + 1)
    };
    for (const Case& c : cases) {
        Assay assay{1, 2, 1, {c.values.begin(), c.values.end()}};
        // The expected values are those of a minimum that begins at start: if it is positive the
        // logarithm is taken directly, otherwise each value is first shifted by 1 minus the
        // minimum. With start 0 the values 2 and 5 have the minimum 0 and become ln 3 and ln 6,
        // though both are positive.
        LogTransform(assay, c.start);
        EXPECT_EQ(std::vector<double>(assay.values.begin(), assay.values.end()), c.expected);
    }
}

TEST(PlateRoutines, StandardizeUsesTheSampleStandardDeviation)
{
    PlateMatrix plate(2, 2);
    plate.at(1, 1) = 1.0;
    plate.at(1, 2) = 2.0;
    plate.at(2, 1) = 3.0;
    plate.at(2, 2) = 4.0;
    // The plate is standardised in place, while the mean and deviation returned are those of the
    // values before. The squared deviations from 2.5 add up to 2.25 + 0.25 + 0.25 + 2.25 = 5,
    // divided by n - 1 = 3.
    const PlateStatistics stats = StandardizePlate(plate);
    EXPECT_EQ(stats.mean, 2.5);
    EXPECT_DOUBLE_EQ(stats.sd, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(plate.at(1, 1), -1.5 / std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(plate.at(2, 2), 1.5 / std::sqrt(5.0 / 3.0));
}

}  // namespace
}  // namespace orvelle

namespace orvelle {
namespace {

// Files are scanned block by block: numbers that straddle a block end read
// exactly as from the whole text, and a token longer than a block (longer
// than any number) is refused both ways without being read to its end.
TEST(InputText, BlockwiseScanningReadsWhatTheWholeTextHolds)
{
    std::string text = "\xEF\xBB\xBF";
    for (int k = 0; k < 400000; ++k) {
        text += std::to_string(k % 977) + "." + std::to_string(k % 13) + (k % 5 == 0 ? "e-1" : "");
        text += k % 11 == 0 ? "\r\n" : (k % 3 == 0 ? "\t" : " ");
    }
    // With these two the scanner has 400002 numbers to deliver. It takes infinities and NaN as
    // numbers; refusing an infinity is left to the assay reader.
    text += "-inf  nan ";
    // As a number this would be 1.25, so it is refused for its length alone.
    const std::string longToken = std::string(1500000, '0') + "1.25";  // 1.5 MB
    text += longToken + " 7";
    testing::TempDir dir;
    std::optional<InputText> input = InputText::Open(dir.Write("long.mtr", text));
    ASSERT_TRUE(input);
    NumberScanner fromFile = input->Scanner();
    // Both scanners start after the three bytes of the byte order mark, so that their tokens and
    // remaining sizes can be compared directly.
    NumberScanner fromText(std::string_view(text).substr(3));
    EXPECT_EQ(fromFile.Remaining(), text.size() - 3);
    // The second pass shows that Rewind leads back to the first value even after a refused token,
    // when the file's scanner has long left its first block.
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        for (;;) {
            double a = 0, b = 0;
            const NumberScanner::Status sa = fromFile.NextDouble(a), sb = fromText.NextDouble(b);
            ASSERT_EQ(sa, sb) << "value " << count;
            if (sa != NumberScanner::Status::Ok) {
                EXPECT_EQ(sa, NumberScanner::Status::NotANumber);
                break;
            }
            // Comparing the bits also tells -0 from 0. Two NaNs are accepted whatever their bits,
            // as NaN is never equal to itself.
            ASSERT_TRUE(std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b))) << count;
            ++count;
        }
        EXPECT_EQ(count, 400002);
        EXPECT_EQ(fromFile.LastToken(), std::string(20, '0') + "...");
        EXPECT_EQ(fromText.LastToken(), fromFile.LastToken());
        // A refused token is not consumed, nor is the blank before it: that blank and the two
        // characters after the token make the 3.
        EXPECT_EQ(fromFile.Remaining(), longToken.size() + 3);  // " " token " 7"
        fromFile.Rewind();
        fromText.Rewind();
    }
}

// Only a regular file is an input: a FIFO, a device or a socket is refused
// at once, without waiting for a writer that may never come.
TEST(InputText, OpensOnlyRegularFiles)
{
    testing::TempDir dir;
    const std::string fifo = dir.File("pipe.mtr");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // wrong order of checks would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.File("socket.mtr");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strcpy does not check the room in sun_path, so the path must be strictly shorter than the
    // array, leaving a byte for the terminating null.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder; without it the path would be
    // refused merely as missing.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path :
         {fifo, socketPath, std::string("/dev/null"), std::string("/dev/zero"), dir.path().string()})
        EXPECT_FALSE(InputText::Open(path)) << path;
    ::close(sock);
    EXPECT_TRUE(InputText::Open(dir.Write("plain.mtr", "1 1 1 5")));
}

// The plain reference: every value scanned one after another and put in
// plate order.
bool ReadOneByOne(const std::string& text, Assay& assay, std::string& error)
{
    NumberScanner scanner(text);
    if (!ReadAssayHeader(scanner, "blocks.mtr", assay, error))
        return false;
    assay.values.assign(size_t(assay.P) * size_t(assay.Wells()), 0.0);
    // Wells are the outer loop because the file lists all plates of a well before the next well. A
    // value that fails returns false without touching error, which only the header fills.
    for (int w = 1; w <= assay.Wells(); ++w)
        for (int p = 1; p <= assay.P; ++p)
            if (scanner.NextDouble(assay.at(p, w)) != NumberScanner::Status::Ok)
                return false;
    return true;
}

bool ReadInBlocks(const std::string& text, ThreadPool& pool, std::uint64_t blockBytes, Assay& assay,
                  std::string& error)
{
    NumberScanner scanner(text);
    return ReadAssayHeader(scanner, "blocks.mtr", assay, error)
           && ReadAssayValues(scanner, "blocks.mtr", assay, error, {&pool, blockBytes});
}

bool SameBits(const ValueTable& a, const ValueTable& b)
{
    // Comparing bytes instead of values lets NaN match NaN and tells -0 from 0. The test for empty
    // tables keeps memcmp from being given a null pointer.
    return a.size() == b.size()
           && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Blocks of every size from one byte on put a block boundary at every byte
// of the text: inside a number, between a sign and its digits, inside an
// exponent, between CR and LF. The values are the same bits as the plain
// reference for every pool and block size.
TEST(BlockReader, EveryBoundaryGivesTheSameValues)
{
    // The header announces 3 x 4 = 12 values and the text holds 13, so the final 8 is a trailer
    // that must stay unread. Among the twelve are a hexadecimal number, an integer with more
    // digits than a double holds, the smallest positive double and a negative zero.
    const std::string text =
        "3 2 2\r\n-1.5e+3 +2.25\t-0.125E-2\r\n1e-5 -nan 0x1p-3\r\n"
        "  12345678901234567890  .5 -7. 4.9406564584124654e-324\n"
        "\r\n1.7976931348623157e100 -0 8";
    Assay reference;
    std::string error;
    ASSERT_TRUE(ReadOneByOne(text, reference, error)) << error;
    ThreadPool one(1), two(2), seven(7);
    for (ThreadPool* pool : {&one, &two, &seven}) {
        // The last size is one byte more than the text, so that a single block holding everything
        // is covered as well.
        for (std::uint64_t blockBytes = 1; blockBytes <= text.size() + 1; ++blockBytes) {
            Assay assay;
            ASSERT_TRUE(ReadInBlocks(text, *pool, blockBytes, assay, error)) << blockBytes << ": " << error;
            EXPECT_TRUE(SameBits(assay.values, reference.values))
                << pool->Threads() << " threads, blocks of " << blockBytes;
        }
    }
}

// A screen-like file in blocks of a few kilobytes: whole wells in a block,
// wells split between blocks, several rounds of blocks.
TEST(BlockReader, ManyBlocksGiveTheSameValues)
{
    std::string text = "97 5 7\n";
    // A line holds the 97 plates of one well. At 9 to 12 bytes a value that is roughly 900 to 1200
    // bytes, so blocks of 61 bytes split every well, blocks of 4096 hold whole ones, and 1 << 20
    // takes the full text at once.
    for (int k = 0; k < 97 * 35; ++k)
        text += Format("%.6f", std::sin(k * 0.37) * 1000.0) + (k % 97 == 96 ? "\n" : " ");
    text += "\nPlate numbers in the source file <x.mtr>:\n1\t\t2\n";
    Assay reference;
    std::string error;
    ASSERT_TRUE(ReadOneByOne(text, reference, error)) << error;
    ThreadPool one(1), two(2), seven(7);
    for (ThreadPool* pool : {&one, &two, &seven}) {
        for (std::uint64_t blockBytes : {0u, 61u, 1000u, 4096u, 1u << 20}) {
            Assay assay;
            ASSERT_TRUE(ReadInBlocks(text, *pool, blockBytes, assay, error)) << error;
            EXPECT_TRUE(SameBits(assay.values, reference.values))
                << pool->Threads() << " threads, blocks of " << blockBytes;
        }
    }
    // The same from the file, read block by block with a byte-order mark.
    testing::TempDir dir;
    std::optional<InputText> input = InputText::Open(dir.Write("screen.mtr", "\xEF\xBB\xBF" + text));
    ASSERT_TRUE(input);
    for (std::uint64_t blockBytes : {0u, 1000u}) {
        // Each round takes a new scanner from the same open input, which has to begin again at the
        // header.
        NumberScanner scanner = input->Scanner();
        Assay assay;
        ASSERT_TRUE(ReadAssayHeader(scanner, "screen.mtr", assay, error));
        ASSERT_TRUE(ReadAssayValues(scanner, "screen.mtr", assay, error, {&seven, blockBytes})) << error;
        EXPECT_TRUE(SameBits(assay.values, reference.values)) << blockBytes;
    }
}

// The message is the one for the first flaw in file order, whichever block
// or thread meets it first, and a flaw after the last announced value is no
// flaw.
TEST(BlockReader, ReportsTheFirstFlawInFileOrder)
{
    // Each flawed text but the short one has a second flaw further on, which a thread working on a
    // later block may meet first. In the last text the inf follows the sixth and last announced
    // value, so the reading succeeds.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"2 1 3 1 2 3 x 5 1e999",
         "The assay file blocks.mtr holds \"x\" where value 4 of 6 should stand: it is not a number."},
        {"2 1 3 1 2 3 4 inf y",
         "The assay file blocks.mtr holds \"inf\" at plate 1, well 3: it is not a finite number."},
        {"2 1 3 1 2e200 3 4 inf y",
         "The assay file blocks.mtr holds \"2e200\" at plate 2, well 1: values beyond 1e150 in "
         "magnitude cannot be standardised."},
        {"2 1 3 1 2 3 4", "The assay file blocks.mtr is incomplete: 6 values expected, 4 found"},
        {"2 1 3 1 2 3 4 5 6 inf x", ""},
    };
    ThreadPool one(1), seven(7);
    for (const Case& c : cases) {
        for (ThreadPool* pool : {&one, &seven}) {
            for (std::uint64_t blockBytes = 1; blockBytes <= c.text.size(); ++blockBytes) {
                Assay assay;
                std::string error;
                const bool read = ReadInBlocks(c.text, *pool, blockBytes, assay, error);
                EXPECT_EQ(read, c.expected.empty()) << c.text;
                EXPECT_EQ(error, c.expected) << c.text << ", blocks of " << blockBytes;
                // A refused file must leave no values behind, not even those of blocks that were
                // read without a flaw.
                EXPECT_EQ(assay.values.empty(), !read);
            }
        }
    }
}

// After the values the scanner stands just past the last announced one,
// whether a trailer, blanks or nothing follow it.
TEST(BlockReader, LeavesTheScannerAfterTheLastValue)
{
    ThreadPool one(1), seven(7);
    for (const std::string text :
         {"2 1 2 1.5 2.5\n3.5 4.5 trailer", "2 1 2 1.5 2.5\n3.5 4.5\n\n  \n", "2 1 2 1.5 2.5\n3.5 4.5"}) {
        // The digits 4.5 occur only in the last value, which begins at offset 18, so the scanner
        // has to stand at 21 in all three texts.
        const size_t expected = text.find("4.5") + 3;
        for (ThreadPool* pool : {&one, &seven}) {
            for (std::uint64_t blockBytes = 1; blockBytes <= text.size() + 1; ++blockBytes) {
                NumberScanner scanner(text);
                Assay assay;
                std::string error;
                ASSERT_TRUE(ReadAssayHeader(scanner, "t.mtr", assay, error));
                ASSERT_TRUE(ReadAssayValues(scanner, "t.mtr", assay, error, {pool, blockBytes})) << error;
                // Blocks may reach into the trailer or end within the last value; neither the
                // block size nor the number of threads may show in the final position.
                EXPECT_EQ(scanner.Offset(), expected) << text << ", blocks of " << blockBytes;
            }
        }
    }
}

}  // namespace
}  // namespace orvelle
