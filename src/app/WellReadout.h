// The well read-out (View > Well Read-out): a small floating tool window of
// the frame that shows the well under the pointer in any display window (its
// window, name, value and what the layout says of it) and keeps showing the
// last one once the pointer has left, so that it can be read at leisure
// while the tooltip lasts only a moment.
#pragma once

#include <QWidget>

class QLabel;

namespace orvelle::display {
struct WellReading;
}

namespace orvelle::app {

class CWellReadout final : public QWidget {
public:
    explicit CWellReadout(QWidget* frame);

    // What it shows: the window, the well, the value, the annotation.
    QString WindowText() const;
    QString WellText() const;
    QString ValueText() const;
    QString AnnotationText() const;

private:
    void Show(const display::WellReading& reading);

    QLabel* window_ = nullptr;
    QLabel* well_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* annotation_ = nullptr;
};

}  // namespace orvelle::app
