// The launchers of the approximation, background removal and k-means
// commands, driven through the main frame's menu commands.
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "compute/SyntheticAssay.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::DialogAnswers;
using testing::ReadFile;
using testing::TempDir;

// Fixture whose directory holds one synthetic assay. A test lists and checks files in the
// workspace, runs a command with frame->Execute, then compares the listed names, the files on disk
// and the settings. Recorders, file dialog scripts and dialog answers take the place of the user,
// so they have to exist before the command runs.
class ComputationLaunchersTest : public testing::MainFrameFixture {
protected:
    ComputationLaunchersTest()
    {
        // The sizes chosen here come back in the expected file headers: " 6  8" for a background
        // of 6 rows and 8 columns, "12  6  8" for an assay of 12 plates. Change them together.
        SyntheticAssayParameters q;
        q.plates = 12;
        q.rows = 6;
        q.columns = 8;
        q.edgeEffect = 10;
        assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    }

    // Lists a file under its category, checked when asked.
    int List(FileCategory category, const std::string& path, bool checked = true)
    {
        const int index = workspace().AddFile(category, path, FileNameOf(path)).index;
        // ToggleCheck flips the state, so this relies on the file being unchecked at that moment;
        // toggling a checked file would uncheck it.
        if (checked)
            workspace().ToggleCheck(index);
        return index;
    }
    // Writes the evaluated background of the assay through the menu.
    std::string EvaluatedBackground()
    {
        // The command works on checked assays, so the assay has to be checked while it runs.
        // Afterwards both the assay and the new background are in the list, unchecked, and each
        // test checks what it needs.
        const int index = List(FileCategory::Assay, assay);
        frame->Execute(kBackgroundComputation);
        workspace().ToggleCheck(index);  // unchecked again
        // The path comes from the settings, where the command leaves it, and is returned by value
        // so that later commands cannot change the caller's string.
        return settings.OutputPath;
    }

    std::string assay;
};

TEST_F(ComputationLaunchersTest, ApproximationWalksTheCheckedBackgrounds)
{
    MessageRecorder recorder;
    // The workspace is still empty here, which is what brings up the message.
    frame->Execute(kApproximation);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Evaluated Background File in List"});
    // Emptied so that the checks below see only what the next commands report.
    recorder.entries.clear();

    const std::string background = EvaluatedBackground();  // listed unchecked
    // A background that is listed but unchecked gives neither a message nor a result: the message
    // depends on the list being empty, not on nothing being checked.
    frame->Execute(kApproximation);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_TRUE(Names(FileCategory::ApproximatedBackground).empty());

    workspace().ToggleCheck(workspace().Items(FileCategory::EvaluatedBackground)[0]);
    settings.InputName = "unchanged";
    frame->Execute(kApproximation);
    // The streamed text is evaluated only when the expectation fails, and then there is at least
    // one entry, so index 0 exists.
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts()[0];
    // The name grows with each step: screen.mtr gives screen_1-LOG.bgr, and that gives
    // screen_1-LOG_1.apr, with a number of its own at the end.
    EXPECT_EQ(Names(FileCategory::ApproximatedBackground), std::vector<std::string>{"screen_1-LOG_1.apr"});
    EXPECT_EQ(settings.InputName, "unchanged");  // the input strings keep their values
    EXPECT_EQ(ReadFile(dir.File("screen_1-LOG_1.apr")).substr(0, 5), " 6  8");
}

TEST_F(ComputationLaunchersTest, RemovalRefusesAWrongPairBeforeAskingForAName)
{
    const std::string background = EvaluatedBackground();
    // Same bytes under a second name, so that two assays can be checked at once.
    const std::string other = dir.Write("other.mtr", ReadFile(assay));
    // Four flags say which of the listed files are checked, and the message is the refusal
    // expected for them. The last row checks one background of each category, since the limit of
    // one holds for both categories together.
    struct Case {
        bool assay1, assay2, evaluated, approximated;
        const char* message;
    } cases[] = {
        {false, false, true, false, "Check one assay file"},
        {true, true, true, false,
         "Too many Assay files have been checked\nOnly one Assay file must be checked"},
        {true, false, false, false, "Check one Evaluated Background\nor Approximated Background file"},
        {true, false, true, true,
         "Too many Background files have been checked\nOnly one Background file must be checked"},
    };
    for (const Case& c : cases) {
        // Drops the entries of the previous row, and before the first row those the helper left,
        // so that only the flags of this row decide what is checked.
        frame->Execute(kClearAllFiles);
        List(FileCategory::Assay, assay, c.assay1);
        List(FileCategory::Assay, other, c.assay2);
        List(FileCategory::EvaluatedBackground, background, c.evaluated);
        // The evaluated file's path serves here too; the command refuses by what is checked.
        List(FileCategory::ApproximatedBackground, background, c.approximated);
        MessageRecorder recorder;
        FileDialogScript script;
        frame->Execute(kRemoveBackground);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{c.message});
        // The script has no answers and must not be asked: a wrong pair is refused before the save
        // dialog opens.
        EXPECT_EQ(script.shown, 0) << c.message;
    }
}

TEST_F(ComputationLaunchersTest, RemovalAsksForTheNameAndListsTheCorrectedAssay)
{
    const std::string background = EvaluatedBackground();
    List(FileCategory::EvaluatedBackground, background);
    // The only assay listed so far is the one the helper unchecked, so this checks it again.
    workspace().ToggleCheck(workspace().Items(FileCategory::Assay)[0]);

    {
        MessageRecorder recorder;
        FileDialogScript script;
        // An empty optional answers the dialog as Cancel does. The command then reports that no
        // file was chosen, and the same pair stays checked for the second attempt below.
        script.answers = {std::nullopt};  // Cancel
        frame->Execute(kRemoveBackground);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Save File Selected"});
    }
    MessageRecorder recorder;
    FileDialogScript script;
    const std::string corrected = dir.File("screen-corrected");  // used as typed, no extension added
    script.answers = {corrected};
    frame->Execute(kRemoveBackground);
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts()[0];
    EXPECT_EQ(settings.BackgroundPath, background);
    // The corrected file joins the assay category behind its source, ready for further
    // computations.
    EXPECT_EQ(Names(FileCategory::Assay), (std::vector<std::string>{"screen.mtr", "screen-corrected"}));
    EXPECT_EQ(settings.InputPath, corrected);
    // An assay header starts with the plate count, 12, before the rows and columns; a background's
    // header has only the last two.
    EXPECT_EQ(ReadFile(corrected).substr(0, 8), "12  6  8");
}

TEST_F(ComputationLaunchersTest, RemovalTakesTheEvaluatedBeforeTheApproximatedBackground)
{
    const std::string evaluated = EvaluatedBackground();
    // A copy of the evaluated background stands in for an approximated one. The original stays
    // listed but unchecked.
    const std::string approximated = dir.Write("surface.apr", ReadFile(evaluated));
    // Only the approximated one checked: it is taken.
    List(FileCategory::ApproximatedBackground, approximated);
    workspace().ToggleCheck(workspace().Items(FileCategory::Assay)[0]);
    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {dir.File("c.mtr")};
    frame->Execute(kRemoveBackground);
    // Both files hold the same bytes, so only the path shows which of them the command used.
    EXPECT_EQ(settings.BackgroundPath, approximated);
}

TEST_F(ComputationLaunchersTest, KMeansShowsThePropertiesForEachAssayAndListsNothing)
{
    List(FileCategory::Assay, assay);
    const std::string second = dir.Write("second.mtr", ReadFile(assay));
    List(FileCategory::Assay, second);
    std::vector<std::string> captions;
    // The caption is taken before the dialog is rejected. The vector is captured by reference and
    // is declared before the answers, so it outlives them.
    auto escape = [&captions](QDialog& d) {
        captions.push_back(d.windowTitle().toStdString());
        d.reject();
    };
    // Properties, groups dialog (Escape keeps the proposal), summary boxes
    // are recorded; then the same for the second assay.
    const DialogAnswers<> answers("the k-means properties and groups dialog of each assay",
                                  {escape, escape, escape, escape});
    MessageRecorder recorder;
    frame->Execute(kKMeansPartitioning);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"K-means properties", "Dialog", "K-means properties", "Dialog"}));
    // One counter runs over both assays instead of starting again for each, hence screen_1 but
    // second_2 in the names below.
    EXPECT_EQ(settings.KMeansCounter, 2);
    EXPECT_TRUE(std::filesystem::exists(dir.File("screen_1.out")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("second_2.cls")));
    EXPECT_EQ(Names(FileCategory::Assay), (std::vector<std::string>{"screen.mtr", "second.mtr"}));
    // The results exist on disk only: every category apart from the assays has to stay empty.
    for (FileCategory category : kFileCategories) {
        if (category != FileCategory::Assay) {
            EXPECT_TRUE(Names(category).empty());
        }
    }
}

TEST_F(ComputationLaunchersTest, SelectHitsListsOneCountPerCheckedAssay)
{
    MessageRecorder recorder;
    frame->Execute(kSelectHits);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Assay File in List"});
    recorder.entries.clear();
    List(FileCategory::Assay, assay);
    // Listed between the two checked assays to show that it is passed over without using up a
    // number: b.mtr becomes b_2-LOG.hit, not b_3-LOG.hit.
    List(FileCategory::Assay, dir.Write("unchecked.mtr", ReadFile(assay)), false);
    List(FileCategory::Assay, dir.Write("b.mtr", ReadFile(assay)));
    // Each assay offers its hit list: saved for the first, not for the second.
    FileDialogScript script;
    script.answers = {dir.File("screen-hits.csv"), std::nullopt};
    frame->Execute(kSelectHits);
    // Cancelling the hit list is no error. Unlike a cancelled name in background removal it brings
    // up no message, and the hit distribution of b.mtr is listed all the same.
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(Names(FileCategory::HitDistribution),
              (std::vector<std::string>{"screen_1-LOG.hit", "b_2-LOG.hit"}));
    // The heading is 31 characters and the line end makes 32, so the comparison covers exactly the
    // first line.
    EXPECT_EQ(ReadFile(dir.File("screen-hits.csv")).substr(0, 32), "plate,barcode,well,value,z,side\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("b-hits.csv")));
}

// Runs the test body in a directory of its own: well correction writes its
// reports into the process's current directory.
class InDirectory {
public:
    // The initialiser runs before the body, so saved_ holds the old directory by the time the body
    // changes it.
    explicit InDirectory(const std::filesystem::path& path) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // The current directory belongs to the whole process, so it is put back even when a failed
    // assertion leaves the test early.
    ~InDirectory() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

TEST_F(ComputationLaunchersTest, WellCorrectionGoesOnAfterACancelledName)
{
    // Has to come before the command, because WC.out is looked for in the fixture's directory at
    // the end.
    InDirectory here(dir.path());
    List(FileCategory::Assay, assay);
    List(FileCategory::Assay, dir.Write("b.mtr", ReadFile(assay)));
    MessageRecorder recorder;
    FileDialogScript script;
    // Cancel for screen.mtr, a name for b.mtr. Two dialogs but only one message show that the
    // first cancellation did not end the command.
    script.answers = {std::nullopt, dir.File("b-corrected.mtr")};
    frame->Execute(kWellCorrection);
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Save File Selected"});
    EXPECT_EQ(Names(FileCategory::Assay),
              (std::vector<std::string>{"screen.mtr", "b.mtr", "b-corrected.mtr"}));
    // Well correction pads its header wider than background removal does: rows and columns take
    // four characters each here, three there.
    EXPECT_EQ(ReadFile(dir.File("b-corrected.mtr")).substr(0, 10), "12   6   8");
    EXPECT_TRUE(std::filesystem::exists(dir.File("WC.out")));
}

TEST_F(ComputationLaunchersTest, SigmaShowsItsDialogBeforeEveryAssay)
{
    {
        // A scope of its own ends this recorder before the one for the real run is made.
        MessageRecorder recorder;
        frame->Execute(kHitSigmaBackground);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Assay File in List"});
        EXPECT_EQ(settings.TableCaptionKind, 7);  // set even though the command stopped
    }
    List(FileCategory::Assay, assay);
    List(FileCategory::Assay, dir.Write("b.mtr", ReadFile(assay)));
    std::vector<std::string> captions;
    auto escape = [&captions](QDialog& d) {
        captions.push_back(d.windowTitle().toStdString());
        d.reject();  // the computation runs all the same
    };
    // One answer per assay: the dialog comes up again for the second one instead of the first
    // answer serving for both.
    const DialogAnswers<> answers("the sigma dialog of each assay", {escape, escape});
    MessageRecorder recorder;
    frame->Execute(kHitSigmaBackground);
    EXPECT_EQ(captions, (std::vector<std::string>{"Sigma distribution", "Sigma distribution"}));
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(Names(FileCategory::SigmaDistribution),
              (std::vector<std::string>{"screen_1-LOG.sgm", "b_2-LOG.sgm"}));
}

}  // namespace
}  // namespace orvelle::app

namespace orvelle::app {
namespace {

// One main window over a working directory of its own, running its
// computations with the runner given.
struct Session {
    explicit Session(ComputationRunner runner)
    {
        // The frame is given the settings object declared before it. Members are destroyed in
        // reverse order, so the window goes before the settings and the directory.
        frame = std::make_unique<CMainFrame>(settings, std::move(runner));
        frame->show();
        // Set after the frame is built, because building it sets the working directory to that of
        // the process.
        settings.WorkingDirectory = dir.path().string();
    }
    Workspace& workspace() const { return frame->leftView()->workspace(); }
    void ListChecked(FileCategory category, const std::string& name, const std::string& text)
    {
        workspace().ToggleCheck(workspace().AddFile(category, dir.Write(name, text), name).index);
    }

    TempDir dir;
    ApplicationSettings settings;
    std::unique_ptr<CMainFrame> frame;
};

TEST(WorkerRuns, ShowTheSameMessagesInTheSameOrderAndWriteTheSameFilesAsDirectRuns)
{
    // Each session closes its window when it ends. Without this, Qt would take the last closed
    // window as a request to quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    SyntheticAssayParameters q;
    q.plates = 6;
    q.rows = 4;
    q.columns = 5;
    q.edgeEffect = 5;
    const std::string good = SyntheticAssayText(MakeSyntheticAssay(q));
    // What a user could notice of a run: boxes with their icons, files with their contents, and
    // the counters that number the results.
    struct Outcome {
        std::vector<std::pair<std::string, platform::MessageIcon>> messages;
        std::map<std::string, std::string> files;
        std::vector<int> counters;
    };
    const auto run = [&](ComputationRunner runner) {
        Session session(std::move(runner));
        // A good assay, one whose file ends early and one of a single plate,
        // each through every command that walks the assays.
        session.ListChecked(FileCategory::Assay, "good.mtr", good);
        // The header promises 3 plates of 2 by 2, which is 12 values, but only 3 follow. The next
        // file is complete, with 4 values for its single plate.
        session.ListChecked(FileCategory::Assay, "short.mtr", "3 2 2 1 2 3\n");
        session.ListChecked(FileCategory::Assay, "single.mtr", "1 2 2 1 2 3 4\n");
        MessageRecorder recorder;
        FileDialogScript script;
        // One Cancel for each of the three assays, the most that selecting hits could ask for.
        script.answers = {std::nullopt, std::nullopt, std::nullopt};  // no hit lists
        session.frame->Execute(kBackgroundComputation);
        session.frame->Execute(kSelectHits);
        for (int index : session.workspace().Items(FileCategory::EvaluatedBackground))
            session.workspace().ToggleCheck(index);
        session.frame->Execute(kApproximation);
        // Gathered before the lambda returns, while the session and its directory still exist.
        Outcome outcome;
        for (const auto& entry : recorder.entries)
            outcome.messages.emplace_back(entry.text, entry.icon);
        // The iterator visits files in no fixed order; the map sorts them by name. Only the file
        // name is the key, since each run has a different directory.
        for (const auto& entry : std::filesystem::directory_iterator(session.dir.path()))
            outcome.files[entry.path().filename().string()] = ReadFile(entry.path().string());
        outcome.counters = {session.settings.BgrCounter, session.settings.HitCounter,
                            session.settings.AprCounter};
        return outcome;
    };
    const Outcome direct = run(RunDirectly);
    const Outcome worker = run(RunOnWorkerThread);
    // Guards against an empty comparison: the faulty assays have to cause messages for their order
    // to mean anything.
    ASSERT_FALSE(direct.messages.empty());
    EXPECT_EQ(worker.messages, direct.messages);
    EXPECT_EQ(worker.counters, direct.counters);
    // Equal sizes together with every direct name being found among the worker's files mean that
    // both sets are the same.
    ASSERT_EQ(worker.files.size(), direct.files.size());
    for (const auto& [name, text] : direct.files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(worker.files.count(name), 1u);
        EXPECT_EQ(worker.files.at(name), text);
    }
}

// A computation that throws on the worker thread (no memory for its tables,
// a file system error, a failed step) is a failed run whose message box gives
// the cause; the application goes on, the result file of that name keeps its
// older bytes and no temporary file is left beside it.
TEST(WorkerRuns, AComputationThatThrowsIsAFailedRunWithItsCause)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Fails at the worst moment, with output opened and partly written but not yet committed.
    class Throwing final : public ComputationWindow {
    public:
        Throwing(ComputationContext& context, std::string result, std::function<void()> fault)
            : ComputationWindow(context), result_(std::move(result)), fault_(std::move(fault))
        {
        }

    protected:
        int Compute() override
        {
            ResultFile output;
            if (!OpenOutput(result_, output))
                return 0;
            output.File().Write("half a result");
            // Each fault throws, so CommitOutput is not reached and the output is destroyed during
            // unwinding, which must leave the older file as it was.
            fault_();
            return CommitOutput(output) ? 1 : 0;
        }

    private:
        std::string result_;
        std::function<void()> fault_;
    };
    // Only a part of the box's text is looked for. For the file system error that is the path, as
    // the wording of what() differs between standard libraries.
    const struct {
        const char* what;
        std::function<void()> fault;
        std::string message;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "There is not enough memory for this computation."},
        {"a file system error",
         [] {
             throw std::filesystem::filesystem_error(
                 "status", "/screens/loop.layout.csv",
                 std::make_error_code(std::errc::too_many_symbolic_link_levels));
         },
         "/screens/loop.layout.csv"},
        {"a failed step", [] { throw std::runtime_error("plate 3 cannot be standardised"); },
         "The computation failed: plate 3 cannot be standardised."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string result = dir.Write("screen_1-LOG.bgr", "an older result");
        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        platform::WindowMessages messages;
        testing::RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress};
        Throwing computation(context, result, c.fault);
        MessageRecorder recorder;
        // The exception must not leave the runner: it comes back as 0, the value of a failed run.
        EXPECT_EQ(RunOnWorkerThread(computation), 0);
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_NE(recorder.entries[0].text.find(c.message), std::string::npos) << recorder.entries[0].text;
        EXPECT_EQ(recorder.entries[0].icon, platform::MessageIcon::Warning);
        EXPECT_EQ(ReadFile(result), "an older result");
        // The default-constructed iterator is the end, so the distance counts the directory's
        // entries. Only the older result may be there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(NumberedResults, PassOverTheFilesOfAnEarlierSession)
{
    QApplication::setQuitOnLastWindowClosed(false);
    Session session(RunOnWorkerThread);
    SyntheticAssayParameters q;
    q.plates = 6;
    q.rows = 4;
    q.columns = 5;
    const std::string text = SyntheticAssayText(MakeSyntheticAssay(q));
    session.ListChecked(FileCategory::Assay, "screen.mtr", text);
    // What an earlier session left: numbers 1 and 2 of the evaluated
    // background, number 1 of the hit distribution without "-LOG".
    const std::string first = session.dir.Write("screen_1-LOG.bgr", "earlier 1");
    const std::string second = session.dir.Write("screen_2-LOG.bgr", "earlier 2");
    const std::string hits = session.dir.Write("screen_1.hit", "earlier hits");
    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {std::nullopt};  // no hit list
    // Numbers 1 and 2 are taken, so the first run writes number 3 and the second number 4.
    session.frame->Execute(kBackgroundComputation);
    session.frame->Execute(kBackgroundComputation);
    session.frame->Execute(kSelectHits);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(ReadFile(first), "earlier 1");
    EXPECT_EQ(ReadFile(second), "earlier 2");
    EXPECT_EQ(ReadFile(hits), "earlier hits");
    std::vector<std::string> listed;
    for (FileCategory category : {FileCategory::EvaluatedBackground, FileCategory::HitDistribution})
        for (int index : session.workspace().Items(category))
            listed.push_back(session.workspace().FindFileByIndex(index)->name);
    // "-LOG" is on: screen_1.hit is another name, and number 1 is free.
    EXPECT_EQ(listed, (std::vector<std::string>{"screen_3-LOG.bgr", "screen_4-LOG.bgr", "screen_1-LOG.hit"}));
    // The counter holds the last number used, 4, and not the number of runs, 2.
    EXPECT_EQ(session.settings.BgrCounter, 4);
}

}  // namespace
}  // namespace orvelle::app
