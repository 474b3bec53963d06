#pragma once
// Columns wide enough for what they show: each column of a list as wide as its heading and the
// widest of the values it usually shows (the model's TProgressRowsModel::kUsualValuesRole), as
// the running style and font draw them, so that none of them is cut short.

class QTreeView;
class QString;

namespace tessaly::gui {

// Sets every column of `list` to its width; returns the width the list needs to show all of
// them side by side without a horizontal scroll bar (its frame and a vertical scroll bar
// included).
int FitColumnsToUsualValues(QTreeView& list);

// The width a cell of `column` needs to show `text` whole.
[[nodiscard]] int CellWidth(const QTreeView& list, int column, const QString& text);

}  // namespace tessaly::gui
