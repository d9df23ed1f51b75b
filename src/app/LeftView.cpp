// The file tree, its buttons and the colour legend.
#include "app/LeftView.h"

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "app/CommandIds.h"
#include "app/Pictures.h"
#include "core/TextFormat.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace orvelle::app {

// ---------------------------------------------------------------- CTreeFiles

CTreeFiles::CTreeFiles(Workspace& workspace, QWidget* parent) : QTreeWidget(parent), workspace_(workspace)
{
    // The control id serves both as object name and as a property, so the tree can be found by
    // either.
    setObjectName(QString::number(kTreeControl));
    setProperty("controlId", kTreeControl);
    setHeaderHidden(true);
    setColumnCount(1);
    // Expand buttons only, no lines; the roots show none, so a root opens
    // when a file is listed under it or on a double click on its label.
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setFrameShape(QFrame::StyledPanel);
    // Long names are shown whole; the tree scrolls sideways to them.
    setTextElideMode(Qt::ElideNone);
    // The column must be free to grow wider than the view. If it were stretched to the view's
    // width, long names would be cut off and no horizontal scroll bar would appear.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Files come in from outside; items are never dragged within the tree.
    setDragDropMode(QAbstractItemView::DropOnly);
    // Drag events of a scrolling widget arrive at its viewport, so both have to accept drops.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    // The pictures are loaded before the roots are made, because SetImage takes its icon from this
    // array by image number.
    for (int i = 0; i < 3; ++i)
        images_[static_cast<size_t>(i)] = QIcon(TreeImage(i));

    // Roots carry index 0, which sets them apart from files, whose indices are positive. The
    // position in roots_ is the numeric value of the category, not the order of this loop.
    for (FileCategory category : kFileCategories) {
        auto* root = new QTreeWidgetItem(this, QStringList(QString::fromUtf8(InfoOf(category).rootText)));
        root->setData(0, kIndexRole, 0);
        SetImage(root, kImageCategory);
        roots_[static_cast<size_t>(category)] = root;
    }
    // Registered last: FileAdded needs the roots and the pictures to be in place.
    workspace_.SetObserver(this);
}

CTreeFiles::~CTreeFiles()
{
    workspace_.SetObserver(nullptr);
}

// Roots are not in the map, so index 0 gives nullptr just as an unknown index does.
QTreeWidgetItem* CTreeFiles::FileItem(int index) const
{
    auto it = items_.find(index);
    return it == items_.end() ? nullptr : it->second;
}

// Three cases can be told apart: -1 for no item, 0 for a category root, and a positive number for
// a file.
int CTreeFiles::IndexOf(const QTreeWidgetItem* item)
{
    return item == nullptr ? -1 : item->data(0, kIndexRole).toInt();
}

int CTreeFiles::ImageOf(const QTreeWidgetItem* item)
{
    return item == nullptr ? -1 : item->data(0, kImageRole).toInt();
}

int CTreeFiles::SelectedIndex() const
{
    QTreeWidgetItem* item = currentItem();
    // The current item can be unselected, since Qt keeps the two states apart. Both are tested so
    // that commands act only on a visibly selected item.
    if (item == nullptr || !item->isSelected())
        return -1;
    return IndexOf(item);
}

void CTreeFiles::SetImage(QTreeWidgetItem* item, int image)
{
    // The number is stored beside the icon because it cannot be read back from the icon; ImageOf
    // relies on it.
    item->setData(0, kImageRole, image);
    item->setIcon(0, images_[static_cast<size_t>(image)]);
}

// Fills in by hand what the style needs to lay out a row: rectangle, text, icon and icon size.
// IconRect and LabelRect both start from it. Without the two feature flags the style would reserve
// no room for text or icon.
QStyleOptionViewItem CTreeFiles::ItemOption(const QTreeWidgetItem* item) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = item->text(0);
    option.icon = item->icon(0);
    option.decorationSize = iconSize();
    option.widget = this;
    return option;
}

// In viewport coordinates, the same as those of mouse events, so a click position can be tested
// directly.
QRect CTreeFiles::IconRect(const QTreeWidgetItem* item) const
{
    const QStyleOptionViewItem option = ItemOption(item);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect CTreeFiles::LabelRect(const QTreeWidgetItem* item) const
{
    // Only the text itself (with its margins) counts as the label, not the
    // empty space to the right of it.
    const QStyleOptionViewItem option = ItemOption(item);
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3 and a text 50 pixels wide, the label is at most 56 pixels wide. The
    // style's own rectangle stays the upper limit.
    text.setWidth(std::min(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
    return text;
}

// A click on the icon toggles the check mark through the workspace; the picture changes only when
// CheckChanged is called. The base class then handles the press as usual, so the item is selected
// too.
void CTreeFiles::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(pos);
        if (item != nullptr && IconRect(item).contains(pos))
            workspace_.ToggleCheck(IndexOf(item));  // a root is left alone
    }
    QTreeWidget::mousePressEvent(event);
}

void CTreeFiles::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(pos);
        if (item != nullptr && LabelRect(item).contains(pos)) {
            // The first press of the double click has normally selected the item already, so the
            // selection names the item under the pointer.
            const int selected = SelectedIndex();
            if (selected >= 0)
                emit labelDoubleClicked(selected);
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

namespace {

// The local files a drag carries, in its order; none when it carries none.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    // Web addresses in a mixed drag are left out silently. Paths are encoded as file names in
    // bytes, the form in which the workspace holds them.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

// A drag over the tree: taken as a copy when it carries files of this computer.
void TakeDragOfFiles(QDragMoveEvent* event)
{
    if (LocalFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    // Forced to a copy even if the source proposes a move, since a source may delete its files
    // after a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

// The base class is not called, as it would judge the drag by the item formats of the tree itself.
void CTreeFiles::dragEnterEvent(QDragEnterEvent* event)
{
    TakeDragOfFiles(event);
}

// Qt asks again while the pointer moves, so the same test has to be repeated here.
void CTreeFiles::dragMoveEvent(QDragMoveEvent* event)
{
    TakeDragOfFiles(event);
}

void CTreeFiles::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = LocalFiles(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The tree only passes the paths on. Items for them appear through FileAdded, once the
    // workspace has listed the files.
    emit filesDropped(paths);
}

void CTreeFiles::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is let through because the Enter key of the numeric keypad carries it.
    // Combinations with Shift, Ctrl or Alt go to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Space) {
            const int index = SelectedIndex();
            // Also covers -1, the answer when nothing is selected.
            if (index > 0)
                workspace_.ToggleCheck(index);  // a root is left alone
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            // The tree does not change the list itself; CLeftView connects this signal to the same
            // slot as its button.
            emit dropRequested();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // What a double click on the label does.
            const int selected = SelectedIndex();
            // A root is announced too, with index 0; LaunchMatrixDisplay ignores it.
            if (selected >= 0)
                emit labelDoubleClicked(selected);
            // Accepted even when nothing is selected, so the key does not travel on to the base
            // class.
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeFiles::FileAdded(FileCategory category, const WorkspaceFile& file)
{
    // A screen's assays stand under the screen, which stands under "Assay".
    QTreeWidgetItem* root =
        file.screen != 0 && FileItem(file.screen) != nullptr ? FileItem(file.screen) : RootItem(category);
    auto* item = new QTreeWidgetItem(root, QStringList(QString::fromStdString(file.name)));
    item->setData(0, kIndexRole, file.index);
    item->setToolTip(0, QString::fromStdString(file.path));
    SetImage(item, kImageUnchecked);
    items_[file.index] = item;
    root->setExpanded(true);
    if (root->parent() != nullptr)
        root->parent()->setExpanded(true);
}

void CTreeFiles::FileDropped(int index)
{
    auto it = items_.find(index);
    if (it == items_.end())
        return;
    // Deleting the item also takes it out of its root. The map entry goes second, because the
    // iterator is needed to reach the item.
    delete it->second;
    items_.erase(it);
}

void CTreeFiles::CheckChanged(int index, bool checked)
{
    if (QTreeWidgetItem* item = FileItem(index))
        SetImage(item, checked ? kImageChecked : kImageUnchecked);
}

void CTreeFiles::Cleared()
{
    // The children are detached and then deleted, while the roots stay for later files. The map
    // must be emptied as well, or it would keep pointers to deleted items.
    for (QTreeWidgetItem* root : roots_)
        qDeleteAll(root->takeChildren());
    items_.clear();
}

// ----------------------------------------------------------------- CLeftView

CLeftView::CLeftView(ApplicationSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    settings_.LeftView = this;

    drop_ = new QPushButton(QStringLiteral("Drop From List"), this);
    drop_->setObjectName(QString::number(kDropFromListButton));
    drop_->setProperty("controlId", kDropFromListButton);
    drop_->setGeometry(0, 268, 148, 30);
    help_ = new QPushButton(QStringLiteral("Help Online"), this);
    help_->setObjectName(QString::number(kHelpOnlineButton));
    help_->setProperty("controlId", kHelpOnlineButton);
    help_->setGeometry(0, 520, 148, 30);

    tree_ = new CTreeFiles(workspace_, this);
    tree_->setGeometry(0, 30, 148, 236);

    // The starting range of the legend; paintEvent reads it from the settings each time it draws.
    settings_.LegendMaximum = 3.0f;
    settings_.LegendMinimum = -3.0f;
    settings_.WorkingDirectory = CurrentDirectory();

    // The button and the Delete key both end in DropSelectedFile. Double clicks and dropped files
    // are passed on as signals of this view, so opening them is left to whoever is connected.
    connect(drop_, &QPushButton::clicked, this, &CLeftView::DropSelectedFile);
    connect(help_, &QPushButton::clicked, this, &CLeftView::HelpOnline);
    connect(tree_, &CTreeFiles::labelDoubleClicked, this, &CLeftView::matrixDisplayRequested);
    connect(tree_, &CTreeFiles::dropRequested, this, &CLeftView::DropSelectedFile);
    connect(tree_, &CTreeFiles::filesDropped, this, &CLeftView::filesDropped);
    setTabOrder(tree_, drop_);
    setTabOrder(drop_, help_);
}

CLeftView::~CLeftView()
{
    // Cleared only while it still names this view, so another view recorded since then is kept.
    if (settings_.LeftView == this)
        settings_.LeftView = nullptr;
}

void CLeftView::Repaint()
{
    update();
}

void CLeftView::DropSelectedFile()
{
    const int index = tree_->SelectedIndex();
    // Neither a root (0) nor an empty selection (-1) is dropped. The item itself disappears in
    // FileDropped.
    if (index > 0)
        workspace_.DropFile(index);
}

void CLeftView::HelpOnline()
{
    OpenHelpPage(settings_);
}

std::string NoBrowserMessage(const std::string& helpPageUrl)
{
    // A local address is shown as a plain file path that the user can open by hand; any other
    // address is shown unchanged.
    const QUrl url(QString::fromStdString(helpPageUrl));
    const std::string where = url.isLocalFile() ? url.toLocalFile().toStdString() : helpPageUrl;
    return "No web browser could be started to show the help page.\nThe guide is at " + where;
}

void OpenHelpPage(const ApplicationSettings& settings)
{
    if (!platform::OpenUrl(settings.HelpPageUrl))
        platform::ShowMessage(NoBrowserMessage(settings.HelpPageUrl));
}

namespace {
// Up to this height (that of the whole default window, which the pane never
// reaches in it) the pane shows its parts at their places; a taller pane
// gives the tree the extra room.
constexpr int kDefaultPaneHeight = 610;
constexpr int kDefaultPaneWidth = 148;
// The bottom of the help button, with a little room under it, and the
// least height of the tree.
constexpr int kPartsBottom = 554;
constexpr int kLeastTreeHeight = 60;
}  // namespace

int CLeftView::ExtraHeight() const
{
    // A pane too short for the help button (a small window, or a large
    // scale factor) takes the room from the tree, so that the buttons and
    // the legend stay whole.
    if (height() < kPartsBottom)
        return -std::min(kPartsBottom - height(), 236 - kLeastTreeHeight);
    return std::max(0, height() - kDefaultPaneHeight);
}

void CLeftView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = std::max(kDefaultPaneWidth, this->width());
    const int extra = ExtraHeight();
    // With 90 extra pixels the tree is 326 high and ends at 356, and the drop button starts at
    // 358. The gap of 2 pixels is the same at every height.
    tree_->setGeometry(0, 30, width, 236 + extra);
    drop_->setGeometry(0, 268 + extra, width, 30);
    help_->setGeometry(0, 520 + extra, width, 30);
    // The legend is painted and not a widget, so it moves only when the pane is drawn again.
    update();
}

void CLeftView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int textHeight = painter.fontMetrics().height();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(5, 10, 140, textHeight), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Files:"));

    // The legend moves down with the buttons when the tree has grown.
    const int extra = ExtraHeight();
    // One strip per pixel row, 170 in all, from 330 down to 499 in the default pane. That ends
    // above the help button at 520.
    for (int i = 0; i < 170; ++i)
        painter.fillRect(QRect(65, 330 + extra + i, 30, 1), LegendStripColor(i));

    // Worked out at every paint, so a changed legend range needs only a Repaint to show.
    const std::array<std::string, 5> labels = LegendLabels(settings_.LegendMaximum, settings_.LegendMinimum);
    // The label area runs from 9 to 65, where the colour bar begins. A longer number is drawn past
    // that edge instead of being cut, which would make it read as another value.
    for (size_t k = 0; k < labels.size(); ++k)
        painter.drawText(QRect(9, kLegendLabelTop[k] + extra, 56, textHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(labels[k]));
}

}  // namespace orvelle::app
