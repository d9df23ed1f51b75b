// "Import Plate Data": the files of one screen (several per-plate or long
// tables, or a plate list), its layout, its screen log or flags, the wells'
// annotation, the screen's description, and the name of the results.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvelle {

// The file dialogs' filters of plate-reader exports and of layouts.
inline constexpr const char* kPlateDataFilter =
    "Plate Data (*.csv;*.tsv;*.txt)|*.csv;*.tsv;*.txt|All Files (*.*)|*.*||";
inline constexpr const char* kLayoutFilter = "Layouts (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||";
inline constexpr const char* kDescriptionFilter = "Descriptions (*.txt)|*.txt|All Files (*.*)|*.*||";

class CImportPlateData final : public QDialog {
    Q_OBJECT
public:
    explicit CImportPlateData(QWidget* parent = nullptr);

    // In: what the dialog shows when it opens. Out, after OK: what it holds
    // then (an empty layout, flags, annotation or description: none).
    std::vector<std::string> Files;
    std::string Layout;
    std::string Flags;
    std::string Annotation;
    std::string Description;
    std::string Output;

    QListWidget* filesList() const { return files_; }                      // 2101
    QPushButton* addButton() const { return add_; }                        // 2102
    QPushButton* removeButton() const { return remove_; }                  // 2103
    QLineEdit* layoutEdit() const { return layout_; }                      // 2104
    QPushButton* layoutButton() const { return layoutBrowse_; }            // 2105
    QLineEdit* flagsEdit() const { return flags_; }                        // 2106
    QPushButton* flagsButton() const { return flagsBrowse_; }              // 2107
    QLineEdit* outputEdit() const { return output_; }                      // 2108
    QLineEdit* annotationEdit() const { return annotation_; }              // 2109
    QPushButton* annotationButton() const { return annotationBrowse_; }    // 2110
    QLineEdit* descriptionEdit() const { return description_; }            // 2111
    QPushButton* descriptionButton() const { return descriptionBrowse_; }  // 2112
    QPushButton* okButton() const { return ok_; }                          // 1

public slots:
    void accept() override;

protected:
    // Each showing starts from the fields above.
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* files_;
    QPushButton* add_;
    QPushButton* remove_;
    QLineEdit* layout_;
    QPushButton* layoutBrowse_;
    QLineEdit* flags_;
    QPushButton* flagsBrowse_;
    QLineEdit* annotation_;
    QPushButton* annotationBrowse_;
    QLineEdit* description_;
    QPushButton* descriptionBrowse_;
    QLineEdit* output_;
    QPushButton* ok_;
};

}  // namespace orvelle
