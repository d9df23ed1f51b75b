// The tests' way of answering modal dialogs (support/Dialogs.h): each dialog
// gets its answer in turn, and a dialog that never comes fails the test with
// what it waited for instead of leaving it waiting.
#include <QDialog>
#include <QFileDialog>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/Dialogs.h"

namespace orvelle::testing {
namespace {

void ShowModally(const char* caption)
{
    QDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.exec();
}

TEST(DialogAnswers, AnswersEachDialogInTurn)
{
    std::vector<std::string> seen;
    auto answer = [&seen](QDialog& dialog) {
        seen.push_back(dialog.windowTitle().toStdString());
        dialog.reject();
    };
    const DialogAnswers<> answers("two dialogs", {answer, answer});
    ShowModally("first");
    EXPECT_EQ(answers.answered(), 1u);
    ShowModally("second");
    EXPECT_EQ(answers.answered(), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

// Sets the patience of the modal guards for one test.
class ModalSeconds {
public:
    explicit ModalSeconds(const char* seconds) { setenv("ORVELLE_TEST_MODAL_SECONDS", seconds, 1); }
    ~ModalSeconds() { unsetenv("ORVELLE_TEST_MODAL_SECONDS"); }
};

TEST(DialogAnswers, ADialogThatNeverComesFailsTheTestNamingIt)
{
    // The test goes on past the place where the dialog should have come.
    EXPECT_NONFATAL_FAILURE(
        {
            const auto answer = AnswerNextDialog("the Zoom dialog", [](QDialog& dialog) { dialog.reject(); });
        },
        "The test ended before the Zoom dialog came up (1 of 1 dialogs unanswered)");

    // The test waits in an event loop for a dialog that does not come: it
    // fails after the patience instead of waiting on.
    ModalSeconds patience("0.2");
    EXPECT_NONFATAL_FAILURE(
        {
            const auto answer = AnswerNextDialog("the Zoom dialog", [](QDialog& dialog) { dialog.reject(); });
            QTest::qWait(600);
        },
        "for the Zoom dialog (dialog 1 of 1), which did not come up");
}

TEST(DialogAnswers, ADialogOfAnotherKindIsNotAnswered)
{
    ModalSeconds patience("0.3");
    bool answered = false;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(&failures);
        const auto answer =
            AnswerNextDialog<QFileDialog>("the open dialog", [&answered](QFileDialog& dialog) {
                answered = true;
                dialog.reject();
            });
        ShowModally("not a file dialog");  // closed by the watchdog, which fails the test too
    }
    EXPECT_FALSE(answered);
    std::string texts;
    for (int i = 0; i < failures.size(); ++i)
        texts += std::string(failures.GetTestPartResult(i).message()) + '\n';
    EXPECT_NE(texts.find("for the open dialog (dialog 1 of 1), which did not come up"), std::string::npos)
        << texts;
}

}  // namespace
}  // namespace orvelle::testing
