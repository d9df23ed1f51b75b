// "K-means properties": the nine settings of the k-means run, shown before
// every run. OK reads and checks every entry before any setting changes;
// Escape or the close box leave the settings as they were, except the
// outlier switch, which takes effect as soon as it is clicked.
#pragma once

#include <QDialog>

#include "core/ApplicationSettings.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvelle {

class CAssaySeparationProp final : public QDialog {
    Q_OBJECT
public:
    explicit CAssaySeparationProp(ApplicationSettings& settings, QWidget* parent = nullptr);

    QCheckBox* normalizeBox() const { return normalize_; }            // 1045
    QCheckBox* logTransformBox() const { return logTransform_; }      // 1047
    QCheckBox* removeOutliersBox() const { return removeOutliers_; }  // 1048
    QLineEdit* sigmaEdit() const { return sigma_; }                   // 1046
    QRadioButton* distanceButton(int index) const;                    // 1035..1038
    QRadioButton* startButton(int index) const;                       // 1039, 1041
    QLineEdit* randomStartsEdit() const { return randomStarts_; }     // 1042
    QLineEdit* minimumEdit() const { return minimum_; }               // 1043
    QLineEdit* maximumEdit() const { return maximum_; }               // 1044
    QPushButton* okButton() const { return ok_; }                     // 1

public slots:
    void accept() override;

private:
    ApplicationSettings& settings_;
    QCheckBox* normalize_;
    QCheckBox* logTransform_;
    QCheckBox* removeOutliers_;
    QLineEdit* sigma_;
    QButtonGroup* distance_;
    QButtonGroup* start_;
    QLineEdit* randomStarts_;
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    QPushButton* ok_;

    // The values exchanged with the controls.
    int maximumGroups_ = 0;
    int minimumGroups_ = 0;
    int startChoice_ = -1;
    int distanceChoice_ = -1;
    int randomStartCount_ = 0;
    float sigmaValue_ = 0.0f;
};

}  // namespace orvelle
