// "Initial Computation Properties": the logarithmic transformation, outlier
// removal with its sigma, the kind of assay and the sigma of hit selection.
#pragma once

#include <QDialog>

#include "core/ApplicationSettings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orvelle {

class CCompProperty final : public QDialog {
    Q_OBJECT
public:
    explicit CCompProperty(ApplicationSettings& settings, QWidget* parent = nullptr);

    QCheckBox* logTransformBox() const { return logTransform_; }      // 1030
    QCheckBox* removeOutliersBox() const { return removeOutliers_; }  // 1031
    QCheckBox* inhibitionBox() const { return inhibition_; }          // 1032
    QLineEdit* hitSigmaEdit() const { return hitSigma_; }             // 1033
    QLineEdit* outlierSigmaEdit() const { return outlierSigma_; }     // 1034
    QPushButton* okButton() const { return ok_; }                     // 1

public slots:
    // Reads both sigmas; on a bad entry the prompt is shown, nothing is
    // stored and the dialog stays open.
    void accept() override;

private:
    ApplicationSettings& settings_;
    QCheckBox* logTransform_;
    QCheckBox* removeOutliers_;
    QCheckBox* inhibition_;
    QLineEdit* hitSigma_;
    QLineEdit* outlierSigma_;
    QPushButton* ok_;
};

}  // namespace orvelle
