// "Change Current Directory": the directory into which results are written.
#pragma once

#include <QDialog>

#include "core/ApplicationSettings.h"

class QLineEdit;
class QPushButton;

namespace orvelle {

class CDirectory final : public QDialog {
    Q_OBJECT
public:
    explicit CDirectory(ApplicationSettings& settings, QWidget* parent = nullptr);

    QLineEdit* directoryEdit() const { return directory_; }  // 1006
    QPushButton* okButton() const { return ok_; }            // 1

public slots:
    // Takes the text as typed: it need not exist, and may be empty.
    void accept() override;

private:
    ApplicationSettings& settings_;
    QLineEdit* directory_;
    QPushButton* ok_;
};

}  // namespace orvelle
