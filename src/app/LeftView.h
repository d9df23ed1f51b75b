// The left pane of the main window: "Files:", the file tree with its check
// marks, the buttons "Drop From List" and "Help Online", and the colour
// legend of the matrix display.
#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/ApplicationSettings.h"
#include "core/Workspace.h"
#include "render/Painting.h"

class QPushButton;

namespace orvelle::app {

// The tree of the workspace: one root per category, the files below it.
// A press on an item's icon checks or unchecks a file; a double click on an
// item's label asks for the matrix display of the selected item. Files
// dragged from a file manager may be dropped on it, to be listed.
class CTreeFiles final : public QTreeWidget, public WorkspaceObserver {
    Q_OBJECT
public:
    // Item data roles: the file's index (0 for a root) and the image shown.
    static constexpr int kIndexRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    CTreeFiles(Workspace& workspace, QWidget* parent);
    ~CTreeFiles() override;

    QTreeWidgetItem* RootItem(FileCategory category) const { return roots_[static_cast<size_t>(category)]; }
    QTreeWidgetItem* FileItem(int index) const;
    static int IndexOf(const QTreeWidgetItem* item);
    static int ImageOf(const QTreeWidgetItem* item);
    // The selected item's index: 0 for a root, -1 when nothing is selected.
    int SelectedIndex() const;

    // Where an item's icon and its label lie, in viewport coordinates.
    QRect IconRect(const QTreeWidgetItem* item) const;
    QRect LabelRect(const QTreeWidgetItem* item) const;

    void FileAdded(FileCategory category, const WorkspaceFile& file) override;
    void FileDropped(int index) override;
    void CheckChanged(int index, bool checked) override;
    void Cleared() override;

signals:
    // A double click on a label; `index` is the selected item's index.
    void labelDoubleClicked(int index);
    // The Delete key: the selected file is to be dropped from the list.
    void dropRequested();
    // Files of this computer dropped on the tree, in the order dragged; the
    // paths are in the file system's encoding.
    void filesDropped(const std::vector<std::string>& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Space checks or unchecks the selected file as a press on its icon
    // does; Delete drops it as "Drop From List" does; Enter shows it as a
    // double click on its label does.
    void keyPressEvent(QKeyEvent* event) override;
    // A drag that carries files is taken anywhere over the tree.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QStyleOptionViewItem ItemOption(const QTreeWidgetItem* item) const;
    void SetImage(QTreeWidgetItem* item, int image);

    Workspace& workspace_;
    std::array<QTreeWidgetItem*, kCategoryCount> roots_{};
    std::map<int, QTreeWidgetItem*> items_;
    std::array<QIcon, 3> images_;
};

// The five legend labels from top to bottom (shared with the pictures).
using render::LegendLabels;
// The top of each label; every label starts at x 9.
inline constexpr std::array<int, 5> kLegendLabelTop = {320, 362, 405, 448, 490};

// "Online help" and "Help Online": opens HelpPageUrl; when no browser can
// be started, says so and where the guide is.
void OpenHelpPage(const ApplicationSettings& settings);
// The message shown then.
std::string NoBrowserMessage(const std::string& helpPageUrl);

class CLeftView final : public QWidget, public View {
    Q_OBJECT
public:
    explicit CLeftView(ApplicationSettings& settings, QWidget* parent = nullptr);
    ~CLeftView() override;

    // Redraws the view, legend included.
    void Repaint() override;

    Workspace& workspace() { return workspace_; }
    CTreeFiles* tree() const { return tree_; }
    QPushButton* dropButton() const { return drop_; }
    QPushButton* helpButton() const { return help_; }

    // "Drop From List": removes the selected file from the list (not from
    // the disk); a root or no selection does nothing.
    void DropSelectedFile();
    // "Help Online": opens the help page.
    void HelpOnline();

signals:
    // The tree asks for the matrix display of the item with this index.
    void matrixDisplayRequested(int index);
    // Files were dropped on the tree.
    void filesDropped(const std::vector<std::string>& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The tree and the buttons follow the pane's width and height.
    void resizeEvent(QResizeEvent* event) override;

private:
    // How much taller than the default the pane is, or (negative) how much
    // the tree gives up in a pane too short for its parts.
    int ExtraHeight() const;

    ApplicationSettings& settings_;
    Workspace workspace_;
    CTreeFiles* tree_;
    QPushButton* drop_;
    QPushButton* help_;
};

}  // namespace orvelle::app
