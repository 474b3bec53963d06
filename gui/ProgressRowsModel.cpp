/*
 * Serves the progress list to Qt views from a TMessageRows and a TFileRows holder. The
 * constructor's fileForm_ flag decides which holder supplies the row count, the columns and the
 * cells. Apply hands each kind of report to its own holder and then calls Touch, which widens a
 * range of changed rows. Flush turns that range into a single dataChanged signal and clears it.
 * Reset replaces both holders inside beginResetModel/endResetModel.
 */
#include "gui/ProgressRowsModel.h"

#include <algorithm>

#include "gui/PaintedIcons.h"
#include "status/DownloadStatus.h"
#include "text/DateTime.h"

namespace tessaly::gui {
namespace {

const char* const kMessageColumns[] = {"Group Name",  "From",   "To",      "DL Pos",
                                       "Files Found", "Status", "DateTime"};
const char* const kFileColumns[] = {"Group Name", "Dirs Found", "Files Found", "Files D/L",
                                    "Status"};

// A long group name, as the service's names go.
constexpr const char* kLongGroupName = "ModelRailwaysOfEurope";

// The values a column shows in a usual run, widest first where it is known.
QStringList UsualValues(bool fileForm, int column) {
    // Each digit repeated seven times, so that column sizing can measure whichever digit is widest
    // in the font in use.
    QStringList counts;  // a count of up to seven digits, or "unknown" before it is known
    for (char digit = '0'; digit <= '9'; ++digit) counts << QString(7, QLatin1Char(digit));
    counts << QStringLiteral("unknown");
    QStringList statuses;
    for (int s = 0; s < kDownloadStatusCount; ++s)
        statuses << QString::fromStdString(StatusName(s));
    // The status column's index in each form: 4 of the five file columns, 5 of the seven message
    // columns, matching kFileColumns and kMessageColumns.
    const int status = fileForm ? 4 : 5;
    if (column == 0) return {QString::fromLatin1(kLongGroupName)};
    if (column == status) return statuses;
    if (!fileForm && column == 6) {
        // The date and time of the last message: every digit of it a wide one.
        return {QString::fromStdString(DateTimeToText(EncodeDateTime(2008, 12, 28, 20, 58, 58)))};
    }
    // Every remaining column holds counts, e.g. the file form's columns 1 to 3 and the message
    // form's columns 1 to 4.
    return counts;
}

}  // namespace

// Both holders start empty, so rowCount is 0 until Reset. The four row pictures are built once
// here and picked by index in data.
TProgressRowsModel::TProgressRowsModel(bool fileForm, QObject* parent)
    : QAbstractTableModel(parent),
      fileForm_(fileForm),
      rows_(std::make_unique<TMessageRows>(std::vector<std::string>{})),
      fileRows_(std::make_unique<TFileRows>(std::vector<std::string>{})) {
    pictures_ = {ProgressPicture(0), ProgressPicture(1), ProgressPicture(2), ProgressPicture(3)};
}

void TProgressRowsModel::Reset(const std::vector<std::string>& groups,
                               const std::vector<std::int64_t>& starts,
                               const std::vector<std::int64_t>& ends) {
    // The reset brackets let attached views drop indexes that point into the old holders before
    // the holders are replaced.
    beginResetModel();
    rows_ = std::make_unique<TMessageRows>(groups, starts, ends);
    fileRows_ = std::make_unique<TFileRows>(groups);
    // Any pending range referred to rows of the old list, so it is cleared rather than flushed.
    dirtyFirst_ = dirtyLast_ = -1;
    endResetModel();
}

// Ignores rows outside the active form's list. Touching row 5 and then row 2 leaves the range at
// 2..5. The std::max works from the -1 start because row is never negative past the guard.
void TProgressRowsModel::Touch(int row) {
    if (row < 0 || row >= rowCount()) return;
    dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
    dirtyLast_ = std::max(dirtyLast_, row);
}

void TProgressRowsModel::Apply(const TGroupReport& report) {
    rows_->Apply(report);
    Touch(report.row);
}

void TProgressRowsModel::Apply(const TFileGroupReport& report) {
    fileRows_->Apply(report);
    Touch(report.row);
}

// Does nothing when no row was touched. Otherwise one signal covers every column of the whole
// range, including untouched rows inside it: touching rows 2 and 5 repaints rows 2, 3, 4 and 5.
void TProgressRowsModel::Flush() {
    if (dirtyFirst_ < 0) return;
    Q_EMIT dataChanged(index(dirtyFirst_, 0), index(dirtyLast_, columnCount() - 1));
    dirtyFirst_ = dirtyLast_ = -1;
}

int TProgressRowsModel::Current() const {
    return fileForm_ ? fileRows_->Current() : rows_->Current();
}

int TProgressRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Counts the rows of whichever holder the form shows; the other holder is still updated but
    // not counted.
    return static_cast<int>(fileForm_ ? fileRows_->Rows().size() : rows_->Rows().size());
}

int TProgressRowsModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return fileForm_ ? 5 : 7;
}

// Out-of-range rows read as picture 0 (waiting).
int TProgressRowsModel::Picture(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    const auto r = static_cast<std::size_t>(row);
    return fileForm_ ? fileRows_->Rows()[r].picture : rows_->Rows()[r].picture;
}

std::string TProgressRowsModel::Group(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const auto r = static_cast<std::size_t>(row);
    return fileForm_ ? fileRows_->Rows()[r].group : rows_->Rows()[r].group;
}

QString TProgressRowsModel::Cell(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const auto r = static_cast<std::size_t>(row);
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    if (fileForm_) {
        const TFileRow& f = fileRows_->Rows()[r];
        switch (column) {
            case 0:
                return q(f.group);
            case 1:
                return q(f.dirsFound);
            case 2:
                return q(f.filesFound);
            case 3:
                return q(f.downloaded);
            case 4:
                return q(f.status);
            default:
                return {};
        }
    }
    const TMessageRow& m = rows_->Rows()[r];
    switch (column) {
        case 0:
            return q(m.group);
        case 1:
            return q(m.from);
        case 2:
            return q(m.to);
        case 3:
            return q(m.position);
        case 4:
            return q(m.filesFound);
        case 5:
            return q(m.status);
        case 6:
            return q(m.time);
        default:
            return {};
    }
}

QVariant TProgressRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Cell(index.row(), index.column());
        case Qt::DecorationRole:
            if (index.column() != 0) return {};
            // Only the first column gets a picture. The clamp keeps the index within the four
            // icons built in the constructor, whatever number a row holds.
            return pictures_[static_cast<std::size_t>(std::clamp(Picture(index.row()), 0, 3))];
        case kStatusRole:
            return Picture(index.row());
        case Qt::ToolTipRole: {
            // Why a group failed or waits, as the command-line view prints it after the status.
            const auto r = static_cast<std::size_t>(index.row());
            return QString::fromStdString(fileForm_ ? fileRows_->Rows()[r].reason
                                                    : rows_->Rows()[r].reason);
        }
        default:
            return {};
    }
}

QVariant TProgressRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections get nothing, which keeps the lookups below inside
    // the 5- or 7-entry tables.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    // The usual-values role is checked before the display role, so it is answered for any section
    // in range.
    if (role == kUsualValuesRole) return UsualValues(fileForm_, section);
    if (role != Qt::DisplayRole) return {};
    return QString::fromLatin1(fileForm_ ? kFileColumns[section] : kMessageColumns[section]);
}

}  // namespace tessaly::gui
