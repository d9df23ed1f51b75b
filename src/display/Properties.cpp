// "Properties" of new matrix and table windows.
#include "display/Properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "display/DialogParts.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/DialogUnits.h"

using namespace orvelle;
using namespace orvelle::display;

namespace {

// Shows the matrix defaults of ApplicationSettings in a dialog and writes the changed ones back.
// The constructor loads the stored scale ends into maximum and minimum, and ShowMembers puts those
// into the two edits. A choice in a list goes to the settings and the edits at once, while typed
// ends, the square size and the check boxes wait for accept. What accept stores as the scale comes
// from the edits, not from the position of the lists.
constexpr int kSmallestSquare = 10;
constexpr int kLargestSquare = 40;

// Only the text shown comes from here; the number stored is looked up in kScaleValues by position,
// so both arrays must keep the same order. With "-" as sign, position 2 reads "-0,25" and
// ChooseMinimum stores -0.25 for it.
QStringList ScaleTexts(const char* sign)
{
    QStringList texts;
    for (const char* text : CProperties::kScaleTexts)
        texts << QString::fromLatin1(sign) + QString::fromLatin1(text);
    return texts;
}

// Entry k reads k + kSmallestSquare, so 31 entries run from 10 to 40. The constructor and accept
// convert between size and position by the same offset.
QStringList SquareTexts()
{
    QStringList texts;
    for (int s = kSmallestSquare; s <= kLargestSquare; ++s)
        texts << QString::number(s);
    return texts;
}

Qt::CheckState Checked(int flag)
{
    return flag != 0 ? Qt::Checked : Qt::Unchecked;
}

}  // namespace

CProperties::CProperties(ApplicationSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    const platform::DialogUnits units;
    SetUpDialog(this, units, QStringLiteral("Properties"), 212, 196);
    platform::Label(this, units, "Maximum", 16, 20, 30, 8);
    maximumList_ = DropDownList(this, units, 1000, ScaleTexts(""), 51, 20, 50, 50);
    platform::Label(this, units, "Minimum", 16, 45, 28, 8);
    minimumList_ = DropDownList(this, units, 1001, ScaleTexts("-"), 51, 45, 50, 50);
    platform::Label(this, units, "Other Max/Min Values ", 121, 5, 74, 8);
    maximumEdit_ = platform::Edit(this, units, 1008, 136, 20, 40, 14);
    minimumEdit_ = platform::Edit(this, units, 1009, 136, 45, 40, 14);
    autoScale_ = platform::Check(this, units, 1024, "Max/Min chosen automatically", 76, 70, 112, 10);
    platform::Label(this, units, "Square", 76, 90, 24, 8);
    squareList_ = DropDownList(this, units, 1013, SquareTexts(), 76, 105, 55, 64);
    fitScreen_ = platform::Check(this, units, 1014, "Fit in Full Screen", 76, 125, 68, 10);
    squaring_ = platform::Check(this, units, 1010, "Squaring", 76, 145, 44, 10);
    AcceptButton(this, units, 76, 170, 50, 14);

    // Setting the position in code does not emit activated, so the opening entry never overwrites
    // the stored scale. With a stored maximum of 5 the list shows 3 but the edit shows 5.
    maximumList_->setCurrentIndex(kOpeningScalePosition);
    minimumList_->setCurrentIndex(kOpeningScalePosition);
    maximum = settings_.MatrixScaleMax;
    minimum = settings_.MatrixScaleMin;
    ShowMembers();
    // The clamp keeps the position inside the list: a stored 50 becomes 40 and selects position
    // 30.
    squareList_->setCurrentIndex(std::clamp(settings_.MatrixSquareSize, kSmallestSquare, kLargestSquare)
                                 - kSmallestSquare);
    fitScreen_->setCheckState(Checked(settings_.MatrixFitScreen));
    squaring_->setCheckState(Checked(settings_.MatrixSquaring));
    autoScale_->setCheckState(Checked(settings_.MatrixAutoScale));

    // The activated signal also comes when the user picks the entry already shown, so the opening
    // "3" can be chosen without first moving away from it.
    connect(maximumList_, &QComboBox::activated, this, &CProperties::ChooseMaximum);
    connect(minimumList_, &QComboBox::activated, this, &CProperties::ChooseMinimum);
}

// Both edits are rewritten, so a number typed but not yet accepted in either one gives way to its
// member.
void CProperties::ShowMembers()
{
    platform::ShowNumber(maximumEdit_, maximum);
    platform::ShowNumber(minimumEdit_, minimum);
}

// A choice in either list is stored at once, whatever happens to the dialog
// afterwards, and both edits show the dialog's scale ends again.
void CProperties::ChooseMaximum(int position)
{
    if (position < 0 || position >= static_cast<int>(kScaleValues.size()))
        return;
    settings_.MatrixScaleMax = kScaleValues[static_cast<size_t>(position)];
    maximum = settings_.MatrixScaleMax;
    ShowMembers();
}

void CProperties::ChooseMinimum(int position)
{
    if (position < 0 || position >= static_cast<int>(kScaleValues.size()))
        return;
    // The table holds magnitudes only, hence the sign: position 7 gives -3.
    settings_.MatrixScaleMin = -kScaleValues[static_cast<size_t>(position)];
    minimum = settings_.MatrixScaleMin;
    ShowMembers();
}

void CProperties::accept()
{
    float typedMaximum = 0.0f;
    float typedMinimum = 0.0f;
    // Reading into locals keeps the members and settings untouched when either entry fails. A bad
    // maximum ends the test before the minimum is read.
    if (!platform::ReadFloat(maximumEdit_, typedMaximum) || !platform::ReadFloat(minimumEdit_, typedMinimum))
        return;
    maximum = typedMaximum;
    minimum = typedMinimum;
    settings_.MatrixScaleMax = maximum;
    settings_.MatrixScaleMin = minimum;
    // The inverse of the opening position: position 5 stores a size of 15.
    settings_.MatrixSquareSize = squareList_->currentIndex() + kSmallestSquare;
    settings_.MatrixFitScreen = fitScreen_->isChecked() ? 1 : 0;
    settings_.MatrixSquaring = squaring_->isChecked() ? 1 : 0;
    settings_.MatrixAutoScale = autoScale_->isChecked() ? 1 : 0;
    QDialog::accept();
}
