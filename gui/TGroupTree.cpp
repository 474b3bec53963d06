/*
 * Shows a member's groups as a one-column tree: a single top-level root item headed by
 * RootItemText(userName), with a flat list of group children under it. Each child is checkable and
 * carries a favourite flag under a private role, mirrored by its icon. In ItemAt and IndexOf the
 * root is index 0 and the child at position i is index i+1. Changes made from code run under a
 * QSignalBlocker, so onCurrentGroup fires for user edits and current-item moves, and once
 * explicitly at the end of Fill.
 */
#include "gui/TGroupTree.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>

#include "gui/GroupTreeRules.h"
#include "gui/PaintedIcons.h"
#include "text/TextUtils.h"

namespace tessaly::gui {
namespace {

// The role keeps the favourite flag apart from the check state; SetFavourite updates it together
// with the icon.
constexpr int kFavouriteRole = Qt::UserRole + 1;

}  // namespace

TGroupTree::TGroupTree(QWidget* parent)
    : QTreeWidget(parent), normalIcon_(GroupIcon(false)), favouriteIcon_(GroupIcon(true)) {
    setObjectName(QStringLiteral("elTreeMainList"));
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);  // keeps a tree of thousands of groups quick to lay out
    // Fires when the user toggles a check box, since the changes made from code are blocked.
    // Changes to the root are ignored.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (item != Root() && onCurrentGroup) onCurrentGroup(TextOf(item));
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The current item can be null, for instance once the tree is emptied.
        if (item != nullptr && item != Root() && onCurrentGroup) onCurrentGroup(TextOf(item));
    });
}

// The item has no parent yet; the caller adds it under the root. The flags omit ItemIsEditable, so
// the user cannot rename a group in place.
QTreeWidgetItem* TGroupTree::MakeGroupItem(const std::string& name, TGroupMarks marks) const {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, marks.checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kFavouriteRole, marks.favourite);
    item->setIcon(0, marks.favourite ? favouriteIcon_ : normalIcon_);
    return item;
}

void TGroupTree::Fill(const std::string& userName, std::vector<std::string> names,
                      const std::function<TGroupMarks(const std::string&)>& marksOf) {
    // The blocker keeps the build from reporting each new item; updates stay off until the list is
    // complete.
    const QSignalBlocker quiet(this);
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(RootItemText(userName))});
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Sorts case-insensitively by comparing upper-case copies. Being stable, names equal in upper
    // case, such as "abc" and "ABC", keep their input order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return UpperCase(a) < UpperCase(b);
    });
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(names.size()));
    // marksOf is called once per name, in sorted order.
    for (const auto& name : names) children.append(MakeGroupItem(name, marksOf(name)));
    root->addChildren(children);
    addTopLevelItem(root);
    expandItem(root);
    setUpdatesEnabled(true);
    // A first group is made current only when there are at least two names. The callback is called
    // by hand because the blocker above still silences currentItemChanged.
    if (names.size() > 1) {
        QTreeWidgetItem* first = root->child(0);
        setCurrentItem(first);
        if (onCurrentGroup) onCurrentGroup(TextOf(first));
    }
}

// Returns null before any Fill has made a root. The new item is appended after the others, not
// placed in sorted order.
QTreeWidgetItem* TGroupTree::AddGroupItem(const std::string& name, TGroupMarks marks) {
    QTreeWidgetItem* root = Root();
    if (root == nullptr) return nullptr;
    QTreeWidgetItem* item = MakeGroupItem(name, marks);
    const QSignalBlocker quiet(this);
    root->addChild(item);
    return item;
}

QTreeWidgetItem* TGroupTree::Root() const {
    return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
}

// The root comes first, then the children in tree order, so that a position here equals the ItemAt
// index.
std::vector<QTreeWidgetItem*> TGroupTree::AllItems() const {
    std::vector<QTreeWidgetItem*> items;
    QTreeWidgetItem* root = Root();
    if (root == nullptr) return items;
    items.reserve(static_cast<std::size_t>(root->childCount()) + 1);
    items.push_back(root);
    for (int i = 0; i < root->childCount(); ++i) items.push_back(root->child(i));
    return items;
}

std::vector<std::string> TGroupTree::AllTexts() const {
    std::vector<std::string> texts;
    for (auto* item : AllItems()) texts.push_back(TextOf(item));
    return texts;
}

// Keeps only the items whose text IsGroupItemText accepts; the root in AllItems is tested the same
// way.
std::vector<QTreeWidgetItem*> TGroupTree::GroupItems() const {
    std::vector<QTreeWidgetItem*> items;
    for (auto* item : AllItems()) {
        if (IsGroupItemText(TextOf(item))) items.push_back(item);
    }
    return items;
}

QTreeWidgetItem* TGroupTree::ItemAt(int index) const {
    QTreeWidgetItem* root = Root();
    if (root == nullptr || index < 0) return nullptr;
    return index == 0 ? root : root->child(index - 1);
}

// The inverse of ItemAt. It gives -1 for a null item, for a tree without a root, and for an item
// that is not a direct child of the root.
int TGroupTree::IndexOf(QTreeWidgetItem* item) const {
    QTreeWidgetItem* root = Root();
    if (root == nullptr || item == nullptr) return -1;
    if (item == root) return 0;
    const int at = root->indexOfChild(item);
    return at < 0 ? -1 : at + 1;
}

// Prefers the current item when it is also selected; otherwise returns the first of selectedItems,
// or null when nothing is selected.
QTreeWidgetItem* TGroupTree::SelectedItem() const {
    QTreeWidgetItem* item = currentItem();
    if (item != nullptr && item->isSelected()) return item;
    const auto selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The item must not be null: it is dereferenced without a check.
void TGroupTree::SelectOnly(QTreeWidgetItem* item) {
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    setFocus();
}

std::string TGroupTree::TextOf(const QTreeWidgetItem* item) {
    return item->text(0).toStdString();
}

bool TGroupTree::IsChecked(const QTreeWidgetItem* item) {
    return item->checkState(0) == Qt::Checked;
}

bool TGroupTree::IsFavourite(const QTreeWidgetItem* item) {
    return item->data(0, kFavouriteRole).toBool();
}

TGroupMarks TGroupTree::MarksOf(const QTreeWidgetItem* item) {
    return TGroupMarks{IsChecked(item), IsFavourite(item)};
}

void TGroupTree::SetChecked(QTreeWidgetItem* item, bool checked) {
    const QSignalBlocker quiet(this);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TGroupTree::SetFavourite(QTreeWidgetItem* item, bool favourite) {
    const QSignalBlocker quiet(this);
    item->setData(0, kFavouriteRole, favourite);
    item->setIcon(0, favourite ? favouriteIcon_ : normalIcon_);
}

// The blocker is scoped so it is released before the single repaint request.
void TGroupTree::SetCheckedAll(const std::vector<QTreeWidgetItem*>& items,
                               const std::function<bool(QTreeWidgetItem*)>& checked) {
    {
        const QSignalBlocker quiet(this);
        for (auto* item : items)
            item->setCheckState(0, checked(item) ? Qt::Checked : Qt::Unchecked);
    }
    viewport()->update();
}

}  // namespace tessaly::gui
