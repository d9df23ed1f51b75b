// Modal dialogs brought back when they are minimised.
#include "platform/ModalDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvelle::platform {

namespace {

// One event filter on the application object watches window state changes and brings a minimised
// modal window back. The restore is queued and runs from the event loop: it first restores any
// minimised owner windows, then the dialog itself, so that the dialog reappears over them. The
// filter returns false on every path, so normal handling of the event goes on.
class ModalRestorer final : public QObject {
public:
    explicit ModalRestorer(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal() || !window->isMinimized())
            return false;
        // Turns null if the dialog is destroyed before the queued call runs; the state is tested
        // again there too.
        QPointer<QWidget> dialog = window;
        // After the window system has finished minimising it.
        QTimer::singleShot(0, window, [dialog]() {
            if (dialog.isNull() || !dialog->isMinimized())
                return;
            for (QWidget* owner = dialog->parentWidget(); owner != nullptr; owner = owner->parentWidget())
                if (owner->isWindow() && owner->isMinimized())
                    owner->showNormal();
            // Clearing only this bit keeps the others, so a maximised dialog comes back maximised.
            dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
        return false;
    }
};

}  // namespace

void KeepModalDialogsOnScreen()
{
    // Cleared when the application object deletes its child, so a later application object gets a
    // filter of its own.
    static QPointer<QObject> restorer;
    if (qApp == nullptr || !restorer.isNull())
        return;
    restorer = new ModalRestorer(qApp);
    qApp->installEventFilter(restorer);
}

}  // namespace orvelle::platform
