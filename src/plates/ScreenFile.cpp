// The screen file (NAME.screen).
#include "plates/ScreenFile.h"

#include <algorithm>
#include <optional>

#include "core/TextFormat.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "io/TextFiles.h"

namespace orvelle {

namespace {

// Writes a screen as lines of tab-separated fields and reads it back. ScreenText stores bare file
// names without their folders, and ReadScreenFile puts the screen file's own folder in front of
// them, so the files it names are looked for beside it. The format has no escapes, which is why
// names are checked before they are written. The reader also keeps each pair of replicate and
// channel unique, so that Screen::Find has one answer, and leaves the assays sorted.
std::string_view NameOnly(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A tab would be read back as a further field and a line break as a further line.
bool Writable(std::string_view value)
{
    return value.find_first_of("\t\r\n") == std::string_view::npos;
}

// Cuts `line` at its tabs.
std::vector<std::string_view> Fields(std::string_view line)
{
    // Empty fields are kept and at least one is returned, even for an empty line, so fields[0] can
    // be read without a check. The fields are views into `line` and last no longer than its text.
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Tabs are not trimmed, as Fields has already cut at them; a text of nothing but spaces and '\r'
// gives an empty string.
std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \r");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<int> Screen::Replicates() const
{
    std::vector<int> numbers;
    for (const ScreenAssay& a : assays)
        if (std::find(numbers.begin(), numbers.end(), a.replicate) == numbers.end())
            numbers.push_back(a.replicate);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<int> Screen::Channels() const
{
    std::vector<int> numbers;
    for (const ScreenAssay& a : assays)
        if (std::find(numbers.begin(), numbers.end(), a.channel) == numbers.end())
            numbers.push_back(a.channel);
    // Assays sorted by replicate do not give their channels in order: channel 2 of replicate 1
    // comes before channel 1 of replicate 2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The pointer leads into `assays` and is void once that vector grows or is sorted; nullptr means
// that no assay has the pair.
const ScreenAssay* Screen::Find(int replicate, int channel) const
{
    for (const ScreenAssay& a : assays)
        if (a.replicate == replicate && a.channel == channel)
            return &a;
    return nullptr;
}

bool IsScreenPath(std::string_view path)
{
    // The size must exceed the extension's, so a path that is the bare extension is refused.
    return path.size() > kScreenExtension.size() && path.ends_with(kScreenExtension);
}

std::string ScreenPathOf(const std::string& outputBase)
{
    return outputBase + std::string(kScreenExtension);
}

// On failure `text` may hold the lines made so far, so it is of use only when true is returned.
bool ScreenText(const Screen& screen, std::string& text, std::string& error)
{
    const auto check = [&](std::string_view value) {
        if (Writable(value))
            return true;
        error =
            Format("The name \"%s\" holds a tab or a line break, which a screen file cannot keep.", value);
        return false;
    };
    text.clear();
    if (!check(screen.name))
        return false;
    text += "screen\t" + screen.name + "\n";
    // A line is written even when the value is empty; its tab still makes two fields, and the
    // reader gives an empty path back.
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"layout", screen.layout},
                                     {"annotation", screen.annotation},
                                     {"description", screen.description}}) {
        if (!check(NameOnly(value)))
            return false;
        text += Format("%s\t%s\n", key, NameOnly(value));
    }
    for (const ScreenAssay& a : screen.assays) {
        if (!check(NameOnly(a.assay)) || !check(NameOnly(a.plateList)))
            return false;
        text += Format("assay\t%d\t%d\t%s\t%s\n", a.replicate, a.channel, NameOnly(a.assay),
                       NameOnly(a.plateList));
    }
    return true;
}

bool ReadScreenFile(const std::string& path, Screen& screen, std::string& error)
{
    screen = Screen();
    const std::string fileName = FileNameOf(path);
    const std::optional<std::string> text = ReadTextFile(path, error);
    if (!text)
        return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // An empty name stays empty instead of turning into the folder itself, and a name starting
    // with '/' is kept as it is. For "run/x.screen", the name "a.mtr" is joined to "run".
    const auto resolved = [&](std::string_view name) -> std::string {
        if (name.empty() || name.front() == '/' || folder.empty())
            return std::string(name);
        return JoinPath(folder, name);
    };
    bool first = true;
    for (const TextLine& line : SplitLines(*text)) {
        const std::vector<std::string_view> fields = Fields(line.text);
        const std::string key = Trimmed(fields[0]);
        if (fields.size() < 2) {
            error = Format("%s, line %d: a screen file's lines are KEY<TAB>VALUE.", fileName,
                           static_cast<long long>(line.number));
            return false;
        }
        if (first && key != "screen") {
            error = Format("%s is no screen file: its first line is not \"screen<TAB>NAME\".", fileName);
            return false;
        }
        first = false;
        // A key that none of these branches knows is passed over with its line, and a repeated key
        // other than assay replaces the earlier value.
        if (key == "screen") {
            screen.name = Trimmed(fields[1]);
        } else if (key == "layout") {
            screen.layout = resolved(Trimmed(fields[1]));
        } else if (key == "annotation") {
            screen.annotation = resolved(Trimmed(fields[1]));
        } else if (key == "description") {
            screen.description = resolved(Trimmed(fields[1]));
        } else if (key == "assay") {
            ScreenAssay a;
            // The field count is tested first because the other tests index up to fields[3]; the
            // plate list, the fifth field, may be left out.
            if (fields.size() < 4 || !ParseCount(Trimmed(fields[1]), a.replicate)
                || !ParseCount(Trimmed(fields[2]), a.channel) || Trimmed(fields[3]).empty()) {
                error = Format(
                    "%s, line %d: an assay line is assay<TAB>REPLICATE<TAB>CHANNEL<TAB>FILE<TAB>PLATE LIST.",
                    fileName, static_cast<long long>(line.number));
                return false;
            }
            // Find returns the first match, so a second assay of the same pair could never be
            // reached through it.
            if (screen.Find(a.replicate, a.channel)) {
                error = Format("%s, line %d: replicate %d, channel %d is named a second time.", fileName,
                               static_cast<long long>(line.number), a.replicate, a.channel);
                return false;
            }
            a.assay = resolved(Trimmed(fields[3]));
            if (fields.size() > 4)
                a.plateList = resolved(Trimmed(fields[4]));
            screen.assays.push_back(std::move(a));
        }
    }
    // Still true only when the loop met no line at all.
    if (first) {
        error = Format("%s is no screen file: it is empty.", fileName);
        return false;
    }
    if (screen.assays.empty()) {
        error = Format("%s names no assay.", fileName);
        return false;
    }
    // By replicate, then channel: (2,1), (1,2), (1,1) becomes (1,1), (1,2), (2,1).
    std::stable_sort(
        screen.assays.begin(), screen.assays.end(), [](const ScreenAssay& a, const ScreenAssay& b) {
            return a.replicate != b.replicate ? a.replicate < b.replicate : a.channel < b.channel;
        });
    return true;
}

}  // namespace orvelle
