// Numbers exchanged between dialog edits and settings, with the validation
// prompts of the classic dialog data exchange: "Please enter a number.",
// "Please enter an integer.", "Please enter a positive integer.",
// "Please enter an integer between %1 and %2." and
// "Please enter a number between %1 and %2." (bounds filled in).
//
// Each Read function shows its prompt (once) through ShowMessage, gives the
// edit the focus and returns false when the text is not acceptable; the
// caller then stores nothing and keeps the dialog open.
#pragma once

#include <optional>

class QLineEdit;

namespace orvelle::platform {

// "%.*g" with the given precision (6 for float edits, 15 for double edits).
void ShowNumber(QLineEdit* edit, double value, int precision = 6);
void ShowInteger(QLineEdit* edit, long long value);

bool ReadFloat(QLineEdit* edit, float& value, std::optional<double> minimum = std::nullopt,
               std::optional<double> maximum = std::nullopt);
bool ReadDouble(QLineEdit* edit, double& value);
bool ReadInt(QLineEdit* edit, int& value, std::optional<int> minimum = std::nullopt,
             std::optional<int> maximum = std::nullopt);
bool ReadUnsigned(QLineEdit* edit, unsigned& value);

}  // namespace orvelle::platform
