// The groups dialog after a k-means run: into how many groups the assay is
// to be split, or "Skip" for none (NumberOfGroups 1).
#pragma once

#include <QDialog>

#include "kmeans/KMeansAnalysis.h"

class QLineEdit;
class QPushButton;

namespace orvelle {

class CSepGroups final : public QDialog {
    Q_OBJECT
public:
    explicit CSepGroups(QWidget* parent = nullptr);

    // In: the proposal shown when the dialog opens. Out: the number left in
    // it, 1 after "Skip"; unchanged when the dialog is closed otherwise.
    int NumberOfGroups = 0;

    QLineEdit* groupsEdit() const { return groups_; }  // 1046
    QPushButton* okButton() const { return ok_; }      // 1
    QPushButton* skipButton() const { return skip_; }  // 1049

public slots:
    // Takes an integer within 1..100 and closes; otherwise prompts and stays.
    void accept() override;

protected:
    // Each showing starts from NumberOfGroups.
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* groups_;
    QPushButton* ok_;
    QPushButton* skip_;
};

// The run's question through the groups dialog: one dialog per run, shown
// with the proposal each time it is asked.
class DialogGroupsChooser final : public GroupsChooser {
public:
    explicit DialogGroupsChooser(QWidget* parent = nullptr) : dialog_(parent) {}
    int AskNumberOfGroups(int proposal) override;
    CSepGroups& dialog() { return dialog_; }

private:
    CSepGroups dialog_;
};

}  // namespace orvelle
