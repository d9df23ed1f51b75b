// "Sigma distribution": how the order of the sigma levels is chosen, from a
// hit rate (the percentage of plates that may be hits) or by the mean sigma
// to reach. Shown before the sigma distribution of every checked assay; the
// computation follows however the dialog is closed. OK reads both numbers
// before any setting changes; Escape or the close box store nothing.
#pragma once

#include <QDialog>

#include "core/ApplicationSettings.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvelle {

inline constexpr const char* kWrongSigmaSelection = "Wrong parameter for Sigma Background Selection";

class CSigmaBgrPap final : public QDialog {
    Q_OBJECT
public:
    // A SigmaSelection other than 0 or 1 is reported here, with both edits
    // left disabled; the dialog stays usable.
    explicit CSigmaBgrPap(ApplicationSettings& settings, QWidget* parent = nullptr);

    QRadioButton* hitRateButton() const { return hitRate_; }      // 1052
    QRadioButton* meanSigmaButton() const { return meanSigma_; }  // 1053
    QLineEdit* hitRateEdit() const { return hitRateEdit_; }       // 1054
    QLineEdit* meanSigmaEdit() const { return meanSigmaEdit_; }   // 1055
    QPushButton* okButton() const { return ok_; }                 // 1

public slots:
    // Stores the checked choice and both numbers, enabled or not; on a text
    // that is no number the prompt is shown, nothing is stored and the
    // dialog stays open.
    void accept() override;

private:
    ApplicationSettings& settings_;
    QButtonGroup* selection_;
    QRadioButton* hitRate_;
    QRadioButton* meanSigma_;
    QLineEdit* hitRateEdit_;
    QLineEdit* meanSigmaEdit_;
    QPushButton* ok_;
};

}  // namespace orvelle
