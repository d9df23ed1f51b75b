// "Properties": the colour scale, square size and drawing options that every
// matrix and table window opened afterwards copies. Windows already open
// keep theirs.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class CProperties final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kId = 149;

    // The entries of the "Maximum" list; the "Minimum" list holds them
    // negated, with a minus sign.
    static constexpr std::array<float, 15> kScaleValues = {
        0.005f, 0.05f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
    static constexpr const char* kScaleTexts[15] = {"0,005", "0,05", "0,25", "0,5", "0,75", "1", "2", "3",
                                                    "4",     "5",    "6",    "7",   "8",    "9", "10"};
    // Both lists open on "3" and "-3", whatever the settings hold.
    static constexpr int kOpeningScalePosition = 7;

    explicit CProperties(orvelle::ApplicationSettings& settings, QWidget* parent = nullptr);

    // The scale ends exchanged with the edits "Other Max/Min Values".
    float maximum = 0.0f;
    float minimum = 0.0f;

    // OK: the edits are read and everything is stored, or, on an entry that
    // is not a number, its prompt is shown and the dialog stays open.
    void accept() override;

private:
    void ChooseMaximum(int position);
    void ChooseMinimum(int position);
    void ShowMembers();

    orvelle::ApplicationSettings& settings_;
    QComboBox* maximumList_;
    QComboBox* minimumList_;
    QLineEdit* maximumEdit_;
    QLineEdit* minimumEdit_;
    QCheckBox* autoScale_;
    QComboBox* squareList_;
    QCheckBox* fitScreen_;
    QCheckBox* squaring_;
};

}  // namespace orvelle::display
