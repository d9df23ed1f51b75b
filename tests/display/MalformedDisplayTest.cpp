// The table of damaged and unusual input files against the three display
// windows, opened through the main frame's commands: a result file that
// reads opens its windows with the values of the clean file, a damaged one
// opens none after one message naming it, and one that cannot be opened at
// all opens empty windows without a message. Every window made is painted.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>
#include <span>

#include "DisplayTestSupport.h"
#include "compute/MalformedInputs.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"
#include "io/TextFiles.h"

namespace orvelle::testing {
namespace {

using namespace malformed;

// What the three commands made of one file.
struct Shown {
    std::vector<std::string> messages;
    std::vector<render::GridRecord> matrices;
    std::vector<render::GridRecord> tables;
    std::vector<std::vector<float>> histograms;  // the bars, column histogram first
    std::vector<int> histogramSizes;             // rows and columns of each
};

Shown ShowAll(const TempDir& dir, const std::string& path)
{
    ApplicationSettings settings = StartupSettings(dir.path().string());
    CountingView legend;
    settings.LeftView = &legend;
    platform::MessageRecorder recorder;
    Shown shown;
    {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        const display::DisplayFile file{path, FileNameOf(path)};
        display::OpenMatrixWindow(&area, settings, file);
        display::ShowTables(&area, settings, {file});
        display::ShowHistograms(&area, settings, {file});
        QApplication::processEvents();
        for (display::CNewWindow* w : display::OpenWindows<display::CNewWindow>(&area)) {
            (void)w->grab();
            shown.matrices.push_back(w->record());
        }
        for (display::CTableWindow* w : display::OpenWindows<display::CTableWindow>(&area)) {
            (void)w->grab();
            shown.tables.push_back(w->record());
        }
        // Most recently opened first: the row histogram, then the column one.
        for (display::CHistogram* w : display::OpenWindows<display::CHistogram>(&area)) {
            (void)w->grab();
            shown.histograms.insert(shown.histograms.begin(), w->record().barValues);
            shown.histogramSizes.insert(shown.histogramSizes.begin(),
                                        {w->record().rows, w->record().columns});
        }
        area.closeAllSubWindows();
        QApplication::processEvents();
    }
    shown.messages = recorder.Texts();
    return shown;
}

// Values equal bit for bit, nan included.
bool Same(std::span<const float> a, std::span<const float> b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

TEST(MalformedDisplay, MatrixTableAndHistogramWindows)
{
    const Layout clean = MatrixLayout();
    const std::string name = "plates_1.bgr";
    TempDir referenceDir;
    const Shown reference = ShowAll(referenceDir, referenceDir.Write(name, Text(clean)));
    ASSERT_EQ(reference.matrices.size(), 1u);
    ASSERT_EQ(reference.tables.size(), 1u);
    ASSERT_EQ(reference.histograms.size(), 2u);
    ASSERT_TRUE(reference.messages.empty());
    EXPECT_EQ(reference.matrices[0].rows, kRows);
    EXPECT_EQ(reference.matrices[0].columns, kColumns);

    for (const Row& row : Rows()) {
        if (row.assayOnly)
            continue;
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = dir.File(name);
        Place(row, clean, path);
        Shown shown;
        if (row.special == Special::Unreadable) {
            PermissionsApply permissions;
            if (PermissionsApply::Readable(path)) {
                std::cout << "[ NOTE     ] the file stays readable here; row not shown\n";
                continue;
            }
            shown = ShowAll(dir, path);
        } else {
            shown = ShowAll(dir, path);
        }
        switch (row.outcome) {
        case Outcome::Works:
        case Outcome::NonFinite: {
            EXPECT_TRUE(shown.messages.empty()) << ::testing::PrintToString(shown.messages);
            ASSERT_EQ(shown.matrices.size(), 1u);
            ASSERT_EQ(shown.tables.size(), 1u);
            ASSERT_EQ(shown.histograms.size(), 2u);
            EXPECT_EQ(shown.matrices[0].rows, kRows);
            EXPECT_EQ(shown.matrices[0].columns, kColumns);
            EXPECT_EQ(shown.histogramSizes, reference.histogramSizes);
            if (row.outcome == Outcome::NonFinite) {
                // The values that are not finite stay out of the scale.
                EXPECT_TRUE(std::isfinite(shown.matrices[0].scaleMaximum));
                EXPECT_TRUE(std::isfinite(shown.matrices[0].scaleMinimum));
                break;
            }
            EXPECT_TRUE(Same(shown.matrices[0].values.cells(), reference.matrices[0].values.cells()));
            EXPECT_TRUE(Same(shown.tables[0].values.cells(), reference.tables[0].values.cells()));
            EXPECT_EQ(shown.matrices[0].scaleMaximum, reference.matrices[0].scaleMaximum);
            EXPECT_EQ(shown.matrices[0].scaleMinimum, reference.matrices[0].scaleMinimum);
            for (size_t i = 0; i < 2; ++i)
                EXPECT_TRUE(Same(shown.histograms[i], reference.histograms[i])) << i;
            break;
        }
        case Outcome::Refused:
            // One message per command; no window at all.
            ASSERT_EQ(shown.messages.size(), 3u) << ::testing::PrintToString(shown.messages);
            for (const std::string& message : shown.messages) {
                EXPECT_EQ(message, shown.messages[0]);
                EXPECT_NE(message.find(name), std::string::npos) << message;
                EXPECT_TRUE(Printable(message)) << message;
                EXPECT_LT(message.size(), 400u) << message;
            }
            EXPECT_TRUE(shown.matrices.empty());
            EXPECT_TRUE(shown.tables.empty());
            EXPECT_TRUE(shown.histograms.empty());
            break;
        case Outcome::CannotOpen:
            // Empty windows, without a message.
            EXPECT_TRUE(shown.messages.empty()) << ::testing::PrintToString(shown.messages);
            ASSERT_EQ(shown.matrices.size(), 1u);
            ASSERT_EQ(shown.tables.size(), 1u);
            ASSERT_EQ(shown.histograms.size(), 2u);
            EXPECT_EQ(shown.matrices[0].rows, 0);
            EXPECT_EQ(shown.matrices[0].columns, 0);
            EXPECT_EQ(shown.tables[0].rows, 0);
            EXPECT_TRUE(shown.histograms[0].empty());
            EXPECT_TRUE(shown.histograms[1].empty());
            break;
        case Outcome::SizesDiffer:
            ADD_FAILURE() << "not a display outcome";
            break;
        }
    }
}

}  // namespace
}  // namespace orvelle::testing
