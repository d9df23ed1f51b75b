// The well under the pointer, as the display windows tell it to whoever
// listens (the frame's well read-out): the window it lies in, the well's
// name, its value and what the layout says of it.
#pragma once

#include <QObject>
#include <QString>

namespace orvelle::display {

struct WellReading {
    QString window;      // the display window's title
    QString well;        // "H12", with the plate where the window shows many
    QString value;       // the value as the tooltip gives it, or "missing"
    QString annotation;  // "control" for a control or empty well of the layout, else empty
};

class WellReadings final : public QObject {
    Q_OBJECT

public:
    // The one hub of the program.
    static WellReadings& Instance();
    void Publish(const WellReading& reading) { emit wellRead(reading); }

signals:
    void wellRead(const orvelle::display::WellReading& reading);
};

}  // namespace orvelle::display
