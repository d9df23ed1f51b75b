// The "Import Plate Data" dialog.
#include "plates/gui/ImportPlateData.h"

#include <QListWidget>

#include "platform/DialogControls.h"
#include "platform/FileDialogs.h"

namespace orvelle {

using namespace platform;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QPushButton* Button(QWidget* dialog, const DialogUnits& units, int id, const char* text, int x, int y,
                    int width, int height)
{
    auto* button = Place(new QPushButton(QString::fromUtf8(text), dialog), units, id, x, y, width, height);
    button->setAutoDefault(false);
    return button;
}

// A Browse button fills its box with the file chosen.
void BrowseInto(QPushButton* button, QLineEdit* edit, const char* filter, QWidget* dialog)
{
    QObject::connect(button, &QPushButton::clicked, dialog, [edit, filter, dialog] {
        if (const std::optional<std::string> chosen = AskOpenFileName(filter, dialog))
            edit->setText(Text(*chosen));
    });
}

}  // namespace

CImportPlateData::CImportPlateData(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import Plate Data"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 260, 258);

    Label(this, units, "Plate data files (several tables, or one plate list):", 7, 7, 246, 8);
    files_ = Place(new QListWidget(this), units, 2101, 7, 18, 190, 52);
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    add_ = Button(this, units, 2102, "Add...", 203, 18, 50, 14);
    remove_ = Button(this, units, 2103, "Remove", 203, 36, 50, 14);
    Label(this, units, "Layout (plate,well,role or a plate configuration):", 7, 78, 246, 8);
    layout_ = Edit(this, units, 2104, 7, 89, 190, 14);
    layoutBrowse_ = Button(this, units, 2105, "Browse...", 203, 89, 50, 14);
    Label(this, units, "Screen log or flags (plate,well):", 7, 109, 246, 8);
    flags_ = Edit(this, units, 2106, 7, 120, 190, 14);
    flagsBrowse_ = Button(this, units, 2107, "Browse...", 203, 120, 50, 14);
    Label(this, units, "Annotation (plate, well, gene or compound...):", 7, 140, 246, 8);
    annotation_ = Edit(this, units, 2109, 7, 151, 190, 14);
    annotationBrowse_ = Button(this, units, 2110, "Browse...", 203, 151, 50, 14);
    Label(this, units, "Description of the screen (key: value lines):", 7, 171, 246, 8);
    description_ = Edit(this, units, 2111, 7, 182, 190, 14);
    descriptionBrowse_ = Button(this, units, 2112, "Browse...", 203, 182, 50, 14);
    Label(this, units, "Output name (in the current directory):", 7, 202, 246, 8);
    output_ = Edit(this, units, 2108, 7, 213, 190, 14);
    ok_ = OkButton(this, units, 77, 237, 50, 14);
    auto* cancel = Button(this, units, 2, "Cancel", 133, 237, 50, 14);

    connect(add_, &QPushButton::clicked, this, [this] {
        if (const std::optional<std::string> chosen = AskOpenFileName(kPlateDataFilter, this))
            files_->addItem(Text(*chosen));
    });
    connect(remove_, &QPushButton::clicked, this, [this] { qDeleteAll(files_->selectedItems()); });
    BrowseInto(layoutBrowse_, layout_, kLayoutFilter, this);
    BrowseInto(flagsBrowse_, flags_, kPlateDataFilter, this);
    BrowseInto(annotationBrowse_, annotation_, kPlateDataFilter, this);
    BrowseInto(descriptionBrowse_, description_, kDescriptionFilter, this);
    connect(ok_, &QPushButton::clicked, this, &CImportPlateData::accept);
    connect(cancel, &QPushButton::clicked, this, &CImportPlateData::reject);
}

void CImportPlateData::showEvent(QShowEvent* event)
{
    files_->clear();
    for (const std::string& file : Files)
        files_->addItem(Text(file));
    layout_->setText(Text(Layout));
    flags_->setText(Text(Flags));
    annotation_->setText(Text(Annotation));
    description_->setText(Text(Description));
    output_->setText(Text(Output));
    output_->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void CImportPlateData::accept()
{
    Files.clear();
    for (int row = 0; row < files_->count(); ++row)
        Files.push_back(files_->item(row)->text().toStdString());
    Layout = layout_->text().trimmed().toStdString();
    Flags = flags_->text().trimmed().toStdString();
    Annotation = annotation_->text().trimmed().toStdString();
    Description = description_->text().trimmed().toStdString();
    Output = output_->text().trimmed().toStdString();
    QDialog::accept();
}

}  // namespace orvelle
