// The workspace file list.
#include "core/Workspace.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvelle {

namespace {

// Keeps the listed files in two forms tied together by one index: children_ and screens_ hold
// index and check mark in tree order, while files_ holds path, name and kind in the order of
// adding. Adding and dropping change both forms first and then tell the observer, which so finds
// the lists already in step. Checks, drops and category queries go through FindItem, a linear
// search by index. The table below is read by the number of the category, so its rows must stay in
// the order of FileCategory.
constexpr std::array<CategoryInfo, kCategoryCount> kCategories = {{
    {"Assay", 0, 57601, "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||"},
    {"Evaluated Background", 1, 32774, "Evaluated Background Files (*.bgr)|*.bgr|All Files (*.*)|*.*||"},
    {"Approximated Background", 1, 32789,
     "Approximated Background Files (*.apr)|*.apr|All Files (*.*)|*.*||"},
    {"Hit distribution", 1, 32805, "Hit Distribution Files (*.hit)|*.hit|All Files (*.*)|*.*||"},
    {"Sigma distribution", 1, 32806, "Sigma Distribution Files (*.sgm)|*.sgm|All Files (*.*)|*.*||"},
}};

// Used for both kCategories and children_, neither of which checks its bounds: a category outside
// 0 to 4 must not get here.
size_t Slot(FileCategory category)
{
    return static_cast<size_t>(category);
}

}  // namespace

const CategoryInfo& InfoOf(FileCategory category)
{
    return kCategories[Slot(category)];
}

// The view points into a string literal of kCategories, so it stays valid for the whole run.
std::string_view DefaultPatternOf(FileCategory category)
{
    // "Input Files (*.mtr)|*.mtr|...": the pattern after the first bar.
    const std::string_view filter = InfoOf(category).openFilter;
    const size_t start = filter.find('|') + 1;
    return filter.substr(start, filter.find('|', start) - start);
}

std::optional<FileCategory> CategoryOfFileName(std::string_view fileName)
{
    // Only a forward slash ends the directory part; a backslash counts as part of the name.
    const size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    // Changes A to Z only, so the match does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (FileCategory category : kFileCategories) {
        const std::string_view extension = DefaultPatternOf(category).substr(1);  // ".mtr"
        // Keeps the subtraction below from wrapping, and refuses a name that is nothing but the
        // extension: ".mtr" has 4 characters, not more than 4. "a.MTR" has 5, its tail is ".MTR",
        // and it is an assay.
        if (fileName.size() <= extension.size())
            continue;
        const std::string_view tail = fileName.substr(fileName.size() - extension.size());
        if (std::equal(tail.begin(), tail.end(), extension.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return category;
    }
    return std::nullopt;
}

const WorkspaceFile& Workspace::AddFile(FileCategory category, const ApplicationSettings& settings)
{
    if (category == FileCategory::Assay)
        return AddFile(category, settings.InputPath, settings.InputName);
    return AddFile(category, settings.OutputPath, settings.OutputName);
}

const WorkspaceFile& Workspace::AddFile(FileCategory category, std::string path, std::string name)
{
    const int index = nextFileIndex_++;
    // The check mark lives only in this item; the record in files_ has none.
    children_[Slot(category)].push_back({index, false});
    files_.push_back({std::move(path), std::move(name), index, InfoOf(category).nodeKind});
    const WorkspaceFile& file = files_.back();
    if (observer_ != nullptr)
        observer_->FileAdded(category, file);
    return files_.back();
}

int Workspace::AddScreen(std::string path, std::string name,
                         const std::vector<std::pair<std::string, std::string>>& assays)
{
    // The screen takes its index before its assays do. In an empty workspace, a screen with two
    // assays gets 1 and the assays 2 and 3, both with 1 as their screen.
    const int screen = nextFileIndex_++;
    // Kept out of children_, so Items, HasFiles, CheckedCount and CheckedFiles pass over the
    // screen itself.
    screens_.push_back({screen, false});
    files_.push_back({std::move(path), std::move(name), screen, kScreenNodeKind});
    if (observer_ != nullptr)
        observer_->FileAdded(FileCategory::Assay, files_.back());
    for (const auto& [assayPath, assayName] : assays) {
        const int index = nextFileIndex_++;
        children_[Slot(FileCategory::Assay)].push_back({index, false});
        files_.push_back({assayPath, assayName, index, InfoOf(FileCategory::Assay).nodeKind, screen});
        if (observer_ != nullptr)
            observer_->FileAdded(FileCategory::Assay, files_.back());
    }
    return screen;
}

std::vector<int> Workspace::Screens() const
{
    std::vector<int> indices;
    for (const Item& item : screens_)
        indices.push_back(item.index);
    return indices;
}

std::vector<int> Workspace::AssaysOfScreen(int screen) const
{
    std::vector<int> indices;
    // Files directly under a root, and the screens themselves, carry 0 here; without the test for
    // 0, asking for screen 0 would return all of them.
    for (const WorkspaceFile& file : files_)
        if (screen != 0 && file.screen == screen)
            indices.push_back(file.index);
    return indices;
}

// Looks among the screens first and reports Assay for them, so the category alone does not tell a
// screen from an assay. When nothing is found, the category is left untouched. Indices start at 1,
// so the 0 of a root finds nothing. The pointer goes into a vector and lasts only until that list
// changes.
const Workspace::Item* Workspace::FindItem(int index, FileCategory* category) const
{
    auto screen = std::find_if(screens_.begin(), screens_.end(),
                               [index](const Item& item) { return item.index == index; });
    if (screen != screens_.end()) {
        if (category != nullptr)
            *category = FileCategory::Assay;
        return &*screen;
    }
    for (FileCategory c : kFileCategories) {
        const auto& items = children_[Slot(c)];
        auto it = std::find_if(items.begin(), items.end(),
                               [index](const Item& item) { return item.index == index; });
        if (it != items.end()) {
            if (category != nullptr)
                *category = c;
            return &*it;
        }
    }
    return nullptr;
}

Workspace::Item* Workspace::FindItem(int index, FileCategory* category)
{
    // Casting the const away is allowed because this overload runs on a Workspace that is not
    // const.
    return const_cast<Item*>(std::as_const(*this).FindItem(index, category));
}

bool Workspace::ToggleCheck(int index)
{
    Item* item = FindItem(index);
    if (item == nullptr)
        return false;
    item->checked = !item->checked;
    if (observer_ != nullptr)
        observer_->CheckChanged(index, item->checked);
    return true;
}

bool Workspace::IsChecked(int index) const
{
    const Item* item = FindItem(index);
    return item != nullptr && item->checked;
}

bool Workspace::DropFile(int index)
{
    FileCategory category{};
    if (FindItem(index, &category) == nullptr)
        return false;
    // FindItem answers Assay for both, so a second search decides whether this is a screen.
    const auto screen = std::find_if(screens_.begin(), screens_.end(),
                                     [index](const Item& item) { return item.index == index; });
    // AssaysOfScreen returns its own vector, so the recursive calls can erase from files_ while
    // the loop runs. For screen 1 with assays 2 and 3 the observer hears 2, 3, 1.
    if (screen != screens_.end()) {
        // Its assays go first, then the screen.
        for (const int assay : AssaysOfScreen(index))
            DropFile(assay);
        screens_.erase(std::find_if(screens_.begin(), screens_.end(),
                                    [index](const Item& item) { return item.index == index; }));
        files_.erase(std::find_if(files_.begin(), files_.end(),
                                  [index](const WorkspaceFile& file) { return file.index == index; }));
        if (observer_ != nullptr)
            observer_->FileDropped(index);
        return true;
    }
    // FindItem has found the index in this category, so the search here has an element to erase.
    // The counter is not turned back: a dropped index is not given out again before ClearAllFiles.
    auto& items = children_[Slot(category)];
    items.erase(
        std::find_if(items.begin(), items.end(), [index](const Item& item) { return item.index == index; }));
    files_.erase(std::find_if(files_.begin(), files_.end(),
                              [index](const WorkspaceFile& file) { return file.index == index; }));
    if (observer_ != nullptr)
        observer_->FileDropped(index);
    return true;
}

void Workspace::ClearAllFiles()
{
    for (auto& items : children_)
        items.clear();
    screens_.clear();
    files_.clear();
    // Indices kept from before the clearing will name other files once new ones are listed. The
    // observer gets one Cleared, not a FileDropped for each file.
    nextFileIndex_ = 1;
    if (observer_ != nullptr)
        observer_->Cleared();
}

const WorkspaceFile* Workspace::FindFileByIndex(int index) const
{
    auto it = std::find_if(files_.begin(), files_.end(),
                           [index](const WorkspaceFile& file) { return file.index == index; });
    return it == files_.end() ? nullptr : &*it;
}

// Gives Assay for a screen too, although Items does not list it there.
std::optional<FileCategory> Workspace::CategoryOf(int index) const
{
    FileCategory category{};
    if (FindItem(index, &category) == nullptr)
        return std::nullopt;
    return category;
}

std::vector<int> Workspace::Items(FileCategory category) const
{
    std::vector<int> indices;
    for (const Item& item : children_[Slot(category)])
        indices.push_back(item.index);
    return indices;
}

bool Workspace::HasFiles(FileCategory category) const
{
    return !children_[Slot(category)].empty();
}

int Workspace::CheckedCount(FileCategory category) const
{
    const auto& items = children_[Slot(category)];
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const Item& item) { return item.checked; }));
}

// Walks by index rather than by iterator, since a file listed by `visit` can make the vector move
// its elements. With items 1, 2 and 3, the step to 2 is settled before 1 is visited.
void Workspace::CheckedFiles(FileCategory category,
                             const std::function<void(const WorkspaceFile&)>& visit) const
{
    const auto& items = children_[Slot(category)];
    if (items.empty())
        return;
    int current = items.front().index;
    while (true) {
        // Find the current item again: the list may have changed while the
        // previous file was processed.
        auto it = std::find_if(items.begin(), items.end(),
                               [current](const Item& item) { return item.index == current; });
        if (it == items.end())
            return;
        // Read when the walk arrives, so a check changed during an earlier visit counts. This and
        // the next index must be taken before `visit`, after which the iterator may no longer be
        // valid.
        const bool checked = it->checked;
        const auto next = std::next(it);
        const std::optional<int> nextIndex =
            next == items.end() ? std::nullopt : std::optional<int>(next->index);
        if (checked) {
            if (const WorkspaceFile* node = FindFileByIndex(current)) {
                const WorkspaceFile file = *node;  // the walk may change the list
                visit(file);
            }
        }
        if (!nextIndex)
            return;
        current = *nextIndex;
    }
}

}  // namespace orvelle
