// "Current Window Properties" of the active matrix window.
#include "display/CurrentWindow.h"

#include <QLineEdit>

#include "display/DialogParts.h"
#include "display/NewWindow.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/DialogUnits.h"

using namespace orvelle;
using namespace orvelle::display;

// Shows a matrix window's square size and colour scale for editing and hands the typed values back
// on OK. The constructor fills the public fields from the window and then the edits from the
// fields; accept goes the other way, from edits to fields to window. Both leave the window alone
// when the pointer is null.
CCurrentWindow::CCurrentWindow(CNewWindow* window, QWidget* parent) : QDialog(parent), window_(window)
{
    const platform::DialogUnits units;
    SetUpDialog(this, units, QStringLiteral("Current Window Properties"), 152, 124);
    platform::Label(this, units, "Square", 35, 20, 24, 8);
    squareEdit_ = platform::Edit(this, units, 1019, 75, 20, 40, 14);
    platform::Label(this, units, "Max", 35, 45, 14, 8);
    maximumEdit_ = platform::Edit(this, units, 1008, 75, 45, 40, 14);
    platform::Label(this, units, "Min", 35, 70, 12, 8);
    minimumEdit_ = platform::Edit(this, units, 1009, 75, 70, 40, 14);
    AcceptButton(this, units, 50, 95, 50, 14);

    if (window_ != nullptr)
        window_->ReadProperties(squareSize, maximum, minimum);
    platform::ShowInteger(squareEdit_, squareSize);
    platform::ShowNumber(maximumEdit_, maximum);
    platform::ShowNumber(minimumEdit_, minimum);
}

void CCurrentWindow::accept()
{
    // The entries go into locals first and the check stops at the first one that fails, so a bad
    // Min after a good Square and Max leaves all three fields as they were.
    int typedSquare = 0;
    float typedMaximum = 0.0f;
    float typedMinimum = 0.0f;
    if (!platform::ReadInt(squareEdit_, typedSquare) || !platform::ReadFloat(maximumEdit_, typedMaximum)
        || !platform::ReadFloat(minimumEdit_, typedMinimum))
        return;
    squareSize = typedSquare;
    maximum = typedMaximum;
    minimum = typedMinimum;
    if (CNewWindow* window = window_) {
        // A typed 0 or -5 reaches the window as 1.
        if (squareSize < 1)
            squareSize = 1;
        window->SetProperties(squareSize, maximum, minimum);
    }
    QDialog::accept();
}
