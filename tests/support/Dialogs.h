// Answering the modal dialogs that the code under test shows, as a user
// does: from inside each dialog's own event loop, by typing into its boxes
// and pressing its buttons. No test waits for ever on a dialog that never
// comes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRect>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/DialogUnits.h"
#include "support/Watchdog.h"

namespace orvelle::testing {

// While it lives, gives each modal dialog of kind Dialog that comes up the
// next of `answers`, in order, once the dialog is the active modal window.
// An answer closes its dialog (or leaves it open on a message box, which is
// a dialog too and takes the next answer). `what` names the awaited dialogs
// ("the Zoom dialog"): the test fails with it when no such dialog came up
// within ModalPatience() of the last one, or when it ends with answers left.
template <class Dialog = QDialog>
class DialogAnswers {
public:
    using Answer = std::function<void(Dialog&)>;

    DialogAnswers(std::string what, std::vector<Answer> answers)
        : state_(std::make_shared<State>(std::move(what), std::move(answers))), timer_(new QTimer(qApp))
    {
        state_->since.start();
        QObject::connect(timer_, &QTimer::timeout, [state = state_, timer = timer_] {
            if (state->Look())
                timer->stop();
        });
        timer_->start(10);
    }
    ~DialogAnswers()
    {
        timer_->stop();
        timer_->deleteLater();
        if (!state_->failed && state_->next < state_->answers.size())
            ADD_FAILURE() << "The test ended before " << state_->what << " came up ("
                          << state_->answers.size() - state_->next << " of " << state_->answers.size()
                          << " dialogs unanswered)";
    }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The dialogs answered so far.
    std::size_t answered() const { return state_->next; }

private:
    struct State {
        State(std::string w, std::vector<Answer> a) : what(std::move(w)), answers(std::move(a)) {}

        // Answers the dialog shown now, if it is of our kind; true once
        // there is nothing left to do.
        bool Look()
        {
            if (next == answers.size())
                return true;
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                const Answer answer = answers[next++];
                since.restart();
                answer(*dialog);
                return next == answers.size();
            }
            if (std::chrono::milliseconds(since.elapsed()) > ModalPatience()) {
                failed = true;
                ADD_FAILURE() << "Waited " << since.elapsed() << " ms for " << what << " (dialog " << next + 1
                              << " of " << answers.size() << "), which did not come up";
                return true;
            }
            return false;
        }

        std::string what;
        std::vector<Answer> answers;
        std::size_t next = 0;
        bool failed = false;
        QElapsedTimer since;  // since the start or the last answer
    };

    std::shared_ptr<State> state_;
    QTimer* timer_;  // the application's, so that it outlives a test that ends in its loop
};

// The common case: answers the next modal dialog of kind Dialog, named by
// `what`, while the returned object lives.
template <class Dialog = QDialog>
[[nodiscard]] DialogAnswers<Dialog> AnswerNextDialog(
    std::string what, std::type_identity_t<std::function<void(Dialog&)>> answer)
{
    return DialogAnswers<Dialog>(std::move(what), {std::move(answer)});
}

// A control of a dialog as its template places it: the id it is found by
// (its object name), its text, and its rectangle in dialog units.
struct DialogControl {
    int id;
    const char* text;  // a button's text; nullptr for an edit
    QRect rect;        // dialog units
};

// Every control sits at its place with its id and text; one without a text
// is an edit.
inline void ExpectControlsAt(const QWidget& dialog, const std::vector<DialogControl>& controls)
{
    const platform::DialogUnits units;
    for (const DialogControl& c : controls) {
        SCOPED_TRACE(c.id);
        auto* control = dialog.findChild<QWidget*>(QString::number(c.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->property("controlId").toInt(), c.id);
        EXPECT_EQ(control->geometry(), units.Rect(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height()));
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
        } else {
            EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr);
        }
    }
}

}  // namespace orvelle::testing
