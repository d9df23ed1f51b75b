// The well read-out.
#include "app/WellReadout.h"

#include <QFormLayout>
#include <QLabel>

#include "display/WellReadings.h"

namespace orvelle::app {

namespace {

// Keeps the latest well reading on show in four selectable labels of a tool window. The
// constructor makes each label with the helper below, then connects the signal of the shared
// WellReadings instance to Show, which overwrites all four texts together. The labels themselves
// hold the state: the text getters read it back from them.
QLabel* Field(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(180);
    return label;
}

}  // namespace

CWellReadout::CWellReadout(QWidget* frame) : QWidget(frame, Qt::Tool)
{
    setObjectName(QStringLiteral("wellReadout"));
    setWindowTitle(QStringLiteral("Well Read-out"));
    auto* form = new QFormLayout(this);
    window_ = Field(this, QStringLiteral("readoutWindow"));
    well_ = Field(this, QStringLiteral("readoutWell"));
    value_ = Field(this, QStringLiteral("readoutValue"));
    annotation_ = Field(this, QStringLiteral("readoutAnnotation"));
    form->addRow(QStringLiteral("Window:"), window_);
    form->addRow(QStringLiteral("Well:"), well_);
    form->addRow(QStringLiteral("Value:"), value_);
    form->addRow(QStringLiteral("Layout:"), annotation_);
    well_->setText(QStringLiteral("Point at a well"));
    // With this window as the context object, Qt drops the connection when the window is
    // destroyed, so the lambda cannot run on a dead object.
    connect(&display::WellReadings::Instance(), &display::WellReadings::wellRead, this,
            [this](const display::WellReading& reading) { Show(reading); });
    adjustSize();
}

void CWellReadout::Show(const display::WellReading& reading)
{
    window_->setText(reading.window);
    well_->setText(reading.well);
    value_->setText(reading.value);
    // An empty annotation is shown as "sample"; the other three texts are shown as they come.
    annotation_->setText(reading.annotation.isEmpty() ? QStringLiteral("sample") : reading.annotation);
}

QString CWellReadout::WindowText() const
{
    return window_->text();
}

QString CWellReadout::WellText() const
{
    return well_->text();
}

QString CWellReadout::ValueText() const
{
    return value_->text();
}

QString CWellReadout::AnnotationText() const
{
    return annotation_->text();
}

}  // namespace orvelle::app
