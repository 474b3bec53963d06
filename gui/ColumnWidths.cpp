/*
 * Measures cells the way the view's style draws them, and sizes each column of a QTreeView to fit
 * both its heading and the texts its model lists under TProgressRowsModel::kUsualValuesRole.
 * CellWidth builds the style option an item delegate would pass. FitColumnsToUsualValues takes,
 * for each column, the larger of the header's size hint and those measurements, resizes the
 * section and adds its width to the returned total.
 */
#include "gui/ColumnWidths.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

#include "gui/ProgressRowsModel.h"

namespace tessaly::gui {

int CellWidth(const QTreeView& list, int column, const QString& text) {
    // What the view's item delegate asks the style for: the text, and in the first column the
    // row's picture beside it.
    QStyleOptionViewItem opt;
    opt.initFrom(&list);
    opt.font = list.font();
    opt.fontMetrics = list.fontMetrics();
    opt.text = text;
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.textElideMode = list.textElideMode();
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (column == 0) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        const int icon = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
        // When the view has no valid iconSize, the style's small icon size is used instead, so the
        // first column's picture still counts toward the width.
        opt.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(icon, icon);
    }
    return list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), &list).width();
}

int FitColumnsToUsualValues(QTreeView& list) {
    QHeaderView* header = list.header();
    const QAbstractItemModel* model = list.model();
    if (model == nullptr) return 0;
    int total = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        int width = header->sectionSizeHint(c);
        const QStringList values =
            model->headerData(c, Qt::Horizontal, TProgressRowsModel::kUsualValuesRole)
                .toStringList();
        for (const QString& value : values) width = std::max(width, CellWidth(list, c, value));
        header->resizeSection(c, width);
        total += width;
    }
    // Adds both sides of the frame and one vertical scroll bar's extent, so the returned width
    // still fits every column when the list scrolls.
    return total + 2 * list.frameWidth() +
           list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
}

}  // namespace tessaly::gui
