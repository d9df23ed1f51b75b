// Numbers between dialog edits and settings, with the validation prompts.
#include "platform/DataExchange.h"

#include <QLineEdit>

#include <cmath>
#include <limits>

#include "core/TextFormat.h"
#include "platform/Messages.h"

namespace orvelle::platform {

namespace {

// Moves numbers from settings into line edits and back, refusing text that does not fit the target
// type or its bounds. Each Read function parses the edit's text into a wider or equal type, checks
// it there, and assigns the caller's variable only as its last step, so a refused entry leaves the
// old value in place. Refusals go through Refuse, whose constant false lets a caller prompt and
// return in one statement. The Show functions format the value and replace the edit's whole text.
constexpr const char* kEnterNumber = "Please enter a number.";
constexpr const char* kEnterInteger = "Please enter an integer.";
constexpr const char* kEnterPositiveInteger = "Please enter a positive integer.";

std::string TextOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// Shows the prompt once and puts the user back into the offending edit.
bool Refuse(QLineEdit* edit, const std::string& prompt)
{
    ShowMessage(prompt, MessageIcon::Warning, edit->window());
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

std::string Bounds(const char* format, const std::string& minimum, const std::string& maximum)
{
    // The format must hold both %1 and %2, since replace throws when find comes back with npos.
    // The second search runs over the already filled text, so the minimum must not contain "%2";
    // formatted numbers do not.
    std::string text = format;
    text.replace(text.find("%1"), 2, minimum);
    text.replace(text.find("%2"), 2, maximum);
    return text;
}

std::string General(double value, int precision)
{
    std::string text;
    AppendGeneral(text, value, precision);
    return text;
}

}  // namespace

void ShowNumber(QLineEdit* edit, double value, int precision)
{
    edit->setText(QString::fromStdString(General(value, precision)));
}

void ShowInteger(QLineEdit* edit, long long value)
{
    std::string text;
    AppendInt(text, value);
    edit->setText(QString::fromStdString(text));
}

bool ReadFloat(QLineEdit* edit, float& value, std::optional<double> minimum, std::optional<double> maximum)
{
    double parsed = 0.0;
    // "inf", "nan" and numbers beyond the float range are no usable numbers.
    if (!ParseNumber(TextOf(edit), parsed) || !std::isfinite(parsed)
        || std::fabs(parsed) > static_cast<double>(std::numeric_limits<float>::max()))
        return Refuse(edit, kEnterNumber);
    // The magnitude was checked first because converting a double beyond the float range is
    // undefined.
    const float result = static_cast<float>(parsed);
    if ((minimum && static_cast<double>(result) < *minimum)
        || (maximum && static_cast<double>(result) > *maximum)) {
        // A bound the caller left out is shown as the limit of float, so the prompt has two
        // numbers even when just one was given.
        const double low = minimum.value_or(-static_cast<double>(std::numeric_limits<float>::max()));
        const double high = maximum.value_or(static_cast<double>(std::numeric_limits<float>::max()));
        return Refuse(edit,
                      Bounds("Please enter a number between %1 and %2.", General(low, 6), General(high, 6)));
    }
    value = result;
    return true;
}

bool ReadDouble(QLineEdit* edit, double& value)
{
    double parsed = 0.0;
    if (!ParseNumber(TextOf(edit), parsed) || !std::isfinite(parsed))
        return Refuse(edit, kEnterNumber);
    value = parsed;
    return true;
}

bool ReadInt(QLineEdit* edit, int& value, std::optional<int> minimum, std::optional<int> maximum)
{
    long long parsed = 0;
    // Parsing into long long lets 3000000000 be recognised as too large for a 32-bit int instead
    // of wrapping. Such a number gets the plain integer prompt, even when bounds were given.
    if (!ParseInteger(TextOf(edit), parsed) || parsed < std::numeric_limits<int>::min()
        || parsed > std::numeric_limits<int>::max())
        return Refuse(edit, kEnterInteger);
    if ((minimum && parsed < *minimum) || (maximum && parsed > *maximum)) {
        std::string low, high;
        AppendInt(low, minimum.value_or(std::numeric_limits<int>::min()));
        AppendInt(high, maximum.value_or(std::numeric_limits<int>::max()));
        return Refuse(edit, Bounds("Please enter an integer between %1 and %2.", low, high));
    }
    value = static_cast<int>(parsed);
    return true;
}

bool ReadUnsigned(QLineEdit* edit, unsigned& value)
{
    long long parsed = 0;
    // Zero passes; -1 is refused here, before the cast could turn it into a huge unsigned value.
    if (!ParseInteger(TextOf(edit), parsed) || parsed < 0
        || parsed > static_cast<long long>(std::numeric_limits<unsigned>::max()))
        return Refuse(edit, kEnterPositiveInteger);
    value = static_cast<unsigned>(parsed);
    return true;
}

}  // namespace orvelle::platform
