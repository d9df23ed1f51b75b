// The "Import Plate Data" dialog.
#include "plates/gui/ImportPlateData.h"

#include <QListWidget>

#include "platform/DialogControls.h"
#include "platform/FileDialogs.h"

namespace orvelle {

using namespace platform;

namespace {

// Shows the import dialog and passes its choices through public fields. The constructor builds and
// wires the controls, showEvent fills them from the fields, and accept stores them back. A caller
// therefore sets the fields before showing the dialog and reads them after OK; Cancel leaves them
// as they were.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QPushButton* Button(QWidget* dialog, const DialogUnits& units, int id, const char* text, int x, int y,
                    int width, int height)
{
    auto* button = Place(new QPushButton(QString::fromUtf8(text), dialog), units, id, x, y, width, height);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // one with the focus.
    button->setAutoDefault(false);
    return button;
}

// A Browse button fills its box with the file chosen.
void BrowseInto(QPushButton* button, QLineEdit* edit, const char* filter, QWidget* dialog)
{
    // Naming the dialog as context ends the connection when the dialog is destroyed. The edit's
    // pointer is copied, so the edit must exist before this call.
    QObject::connect(button, &QPushButton::clicked, dialog, [edit, filter, dialog] {
        // A cancelled file dialog gives nothing and leaves the box as it was.
        if (const std::optional<std::string> chosen = AskOpenFileName(filter, dialog))
            edit->setText(Text(*chosen));
    });
}

// A row naming one file: its label at `y`, its box (id `editId`) and its
// Browse button (id `editId` + 1) on the line below, the button filling the
// box with a file of `filter`.
void FileRow(QWidget* dialog, const DialogUnits& units, const char* label, int editId, int y,
             const char* filter, QLineEdit*& edit, QPushButton*& browse)
{
    Label(dialog, units, label, 7, y, 246, 8);
    edit = Edit(dialog, units, editId, 7, y + 11, 190, 14);
    browse = Button(dialog, units, editId + 1, "Browse...", 203, y + 11, 50, 14);
    BrowseInto(browse, edit, filter, dialog);
}

}  // namespace

CImportPlateData::CImportPlateData(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import Plate Data"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 260, 258);

    Label(this, units, "Plate data files (several tables, or one plate list):", 7, 7, 246, 8);
    files_ = Place(new QListWidget(this), units, 2101, 7, 18, 190, 52);
    // Lets several files be selected, so that one press of Remove takes them all.
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    add_ = Button(this, units, 2102, "Add...", 203, 18, 50, 14);
    remove_ = Button(this, units, 2103, "Remove", 203, 36, 50, 14);
    // Each file row is 31 units high, so the rows start at 78, 109, 140 and 171 and the output
    // label follows at 202. A row takes two ids, here 2104 and 2105.
    FileRow(this, units, "Layout (plate,well,role or a plate configuration):", 2104, 78, kLayoutFilter,
            layout_, layoutBrowse_);
    FileRow(this, units, "Screen log or flags (plate,well):", 2106, 109, kPlateDataFilter, flags_,
            flagsBrowse_);
    FileRow(this, units, "Annotation (plate, well, gene or compound...):", 2109, 140, kPlateDataFilter,
            annotation_, annotationBrowse_);
    FileRow(this, units, "Description of the screen (key: value lines):", 2111, 171, kDescriptionFilter,
            description_, descriptionBrowse_);
    Label(this, units, "Output name (in the current directory):", 7, 202, 246, 8);
    output_ = Edit(this, units, 2108, 7, 213, 190, 14);
    ok_ = OkButton(this, units, 77, 237, 50, 14);
    auto* cancel = Button(this, units, 2, "Cancel", 133, 237, 50, 14);

    connect(add_, &QPushButton::clicked, this, [this] {
        if (const std::optional<std::string> chosen = AskOpenFileName(kPlateDataFilter, this))
            files_->addItem(Text(*chosen));
    });
    // Deleting a QListWidgetItem also takes it out of its list; selectedItems returns a separate
    // list, so the deletions do not disturb the walk.
    connect(remove_, &QPushButton::clicked, this, [this] { qDeleteAll(files_->selectedItems()); });
    connect(ok_, &QPushButton::clicked, this, &CImportPlateData::accept);
    connect(cancel, &QPushButton::clicked, this, &CImportPlateData::reject);
}

void CImportPlateData::showEvent(QShowEvent* event)
{
    // Without this, a dialog shown again would list its files twice, and accept would store the
    // doubled list.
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
    // Trimmed, so a box holding only blanks counts as empty, which means none for the optional
    // files.
    Layout = layout_->text().trimmed().toStdString();
    Flags = flags_->text().trimmed().toStdString();
    Annotation = annotation_->text().trimmed().toStdString();
    Description = description_->text().trimmed().toStdString();
    Output = output_->text().trimmed().toStdString();
    // Comes last because it closes the dialog and signals acceptance; the fields must hold the new
    // values by then.
    QDialog::accept();
}

}  // namespace orvelle
