// The files the application knows in this run, grouped under five category
// roots, each file with a check mark.
//
// Files are listed by the open-file commands and by every computation that
// writes a result. Commands act on the checked files of a category, taken in
// tree order. Every listed file carries an index, unique among the listed
// files, that the tree item holds as its data; the roots carry 0. Nothing is
// stored between runs.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ApplicationSettings.h"

namespace orvelle {

// The category roots, in tree order.
enum class FileCategory : int {
    Assay = 0,
    EvaluatedBackground = 1,
    ApproximatedBackground = 2,
    HitDistribution = 3,
    SigmaDistribution = 4,
};

inline constexpr int kCategoryCount = 5;
inline constexpr std::array<FileCategory, kCategoryCount> kFileCategories = {
    FileCategory::Assay, FileCategory::EvaluatedBackground, FileCategory::ApproximatedBackground,
    FileCategory::HitDistribution, FileCategory::SigmaDistribution};

struct CategoryInfo {
    const char* rootText;    // the root item's text
    int nodeKind;            // 0 for assays, 1 for single-matrix results
    int openCommandId;       // the File menu command that opens such a file
    const char* openFilter;  // filter list of its open dialog, classic form
};

const CategoryInfo& InfoOf(FileCategory category);

// The first pattern of the category's open filter, the files its dialog lists
// by default: "*.mtr" for an assay.
std::string_view DefaultPatternOf(FileCategory category);
// The category whose open dialog lists a file of this name by default, the
// case of the extension aside; nothing for any other extension.
std::optional<FileCategory> CategoryOfFileName(std::string_view fileName);

// The filter of the save dialog for new assay files.
inline constexpr const char* kAssayFilter = "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||";

// Images of the tree's image list.
inline constexpr int kImageUnchecked = 0;
inline constexpr int kImageChecked = 1;
inline constexpr int kImageCategory = 2;

// The node kind of a screen: listed under "Assay" with the assays of its
// replicates and channels under it.
inline constexpr int kScreenNodeKind = 2;

// One listed file.
struct WorkspaceFile {
    std::string path;  // full path
    std::string name;  // as shown in the tree
    int index = 0;     // NextFileIndex when it was added; the tree item's data
    int kind = 0;      // 0 under Assay, 1 under any other category, kScreenNodeKind for a screen
    int screen = 0;    // the index of the screen listed above it, 0 when it stands under its root
};

// Told about every change, so a tree view can follow the list.
class WorkspaceObserver {
public:
    virtual ~WorkspaceObserver() = default;
    virtual void FileAdded(FileCategory category, const WorkspaceFile& file) = 0;
    virtual void FileDropped(int index) = 0;
    virtual void CheckChanged(int index, bool checked) = 0;
    virtual void Cleared() = 0;
};

class Workspace {
public:
    // Lists a file under the category, unchecked, after its existing files.
    // The name and path come from the settings: InputName and InputPath for
    // an assay, OutputName and OutputPath for every other category. The
    // returned node is valid until the list next changes.
    const WorkspaceFile& AddFile(FileCategory category, const ApplicationSettings& settings);
    const WorkspaceFile& AddFile(FileCategory category, std::string path, std::string name);

    // Lists a screen under "Assay", unchecked, after its existing files, and
    // under it its assays (path and name each), unchecked, in the order
    // given. The assays are assays like any other: commands on the checked
    // assays take them. The screen itself is checked apart from its assays,
    // for the commands that take a whole screen. Returns the screen's index.
    int AddScreen(std::string path, std::string name,
                  const std::vector<std::pair<std::string, std::string>>& assays);
    // The indices of the listed screens, in tree order, and of one screen's
    // assays.
    std::vector<int> Screens() const;
    std::vector<int> AssaysOfScreen(int screen) const;

    // A press on an item's icon: a file item changes between unchecked and
    // checked; a root (index 0) or an unknown index is left alone. Returns
    // whether the check changed.
    bool ToggleCheck(int index);
    bool IsChecked(int index) const;

    // Removes the file item with this index and its node (a screen with
    // the assays under it); a root or an unknown index does nothing. The
    // file on disk is not touched.
    bool DropFile(int index);

    // Removes every file of every category; the roots stay and the next file
    // gets index 1 again.
    void ClearAllFiles();

    const WorkspaceFile* FindFileByIndex(int index) const;
    std::optional<FileCategory> CategoryOf(int index) const;

    // Indices of the category's files in tree order (a screen's assays
    // among them, a screen itself not).
    std::vector<int> Items(FileCategory category) const;
    bool HasFiles(FileCategory category) const;
    int CheckedCount(FileCategory category) const;

    // Calls `visit` for each checked file of the category in tree order. The
    // next item is taken before the file is processed, so a file that `visit`
    // lists (unchecked) is passed over. Nothing a command does drops files,
    // but should the next file vanish meanwhile, the walk ends there.
    void CheckedFiles(FileCategory category, const std::function<void(const WorkspaceFile&)>& visit) const;

    // Every listed file in the order it was added.
    const std::vector<WorkspaceFile>& Files() const { return files_; }
    int NextFileIndex() const { return nextFileIndex_; }

    void SetObserver(WorkspaceObserver* observer) { observer_ = observer; }

private:
    struct Item {
        int index;
        bool checked;
    };
    const Item* FindItem(int index, FileCategory* category = nullptr) const;
    Item* FindItem(int index, FileCategory* category = nullptr);

    std::array<std::vector<Item>, kCategoryCount> children_;
    std::vector<Item> screens_;
    std::vector<WorkspaceFile> files_;
    int nextFileIndex_ = 1;
    WorkspaceObserver* observer_ = nullptr;
};

}  // namespace orvelle
