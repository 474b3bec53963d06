/*
 * Holds the rows of the progress tables: TMessageRows for message sections and TFileRows for file
 * sections, each built with one row per group in the given order. Apply updates the row named by
 * the report's index, marks it current, and sets its picture from the status through RowPicture.
 */
#include "harvest/workers/ProgressReports.h"

namespace tessaly {

TMessageRows::TMessageRows(const std::vector<std::string>& groups) {
    for (const auto& g : groups) {
        TMessageRow row;
        row.group = g;
        rows_.push_back(row);
    }
}

TMessageRows::TMessageRows(const std::vector<std::string>& groups,
                           const std::vector<std::int64_t>& starts,
                           const std::vector<std::int64_t>& ends)
    : TMessageRows(groups) {
    // Ranges are used only when both lists have one entry per group; otherwise every row shows "0"
    // to "0".
    const bool ranges = starts.size() == groups.size() && ends.size() == groups.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].from = ranges ? std::to_string(starts[i]) : "0";
        rows_[i].to = ranges ? std::to_string(ends[i]) : "0";
    }
}

void TMessageRows::Apply(const TGroupReport& r) {
    // A report for a row outside the table is ignored, and current_ stays as it was.
    if (r.row < 0 || r.row >= static_cast<int>(rows_.size())) return;
    TMessageRow& row = rows_[static_cast<std::size_t>(r.row)];
    row.status = StatusName(r.status);
    row.code = r.status;
    row.reason = r.reason;
    current_ = r.row;
    // Here 0 shows as "unknown", unlike the "0" the ranged constructor writes.
    row.from = r.from == 0 ? "unknown" : std::to_string(r.from);
    row.to = r.to == 0 ? "unknown" : std::to_string(r.to);
    // A found of -1 leaves the row's earlier Files Found in place.
    if (r.found != -1) row.filesFound = std::to_string(r.found);
    row.position = std::to_string(r.position);
    row.time = DateTimeToText(r.time);
    row.picture = RowPicture(r.status, row.picture);
}

// Waiting gives 0, Starting and Progress give 3, the three good endings give 1, and any other
// status gives 2. Timeout and Wrong Password return `current`, so a row showing 3 keeps showing 3.
int RowPicture(DownloadStatus status, int current) {
    switch (status) {
        case dsWaiting:
            return 0;
        case dsStarting:
        case dsProgress:
            return 3;
        case dsCompleted:
        case dsOk:
        case dsWithoutDups:
            return 1;
        case dsTimeout:
        case dsWrongPassword:
            return current;  // the picture stays
        default:
            return 2;
    }
}

TFileRows::TFileRows(const std::vector<std::string>& groups) {
    for (const auto& g : groups) {
        TFileRow row;
        row.group = g;
        rows_.push_back(row);
    }
}

// Unlike message rows, every count is always overwritten, with no value that keeps the earlier
// one.
void TFileRows::Apply(const TFileGroupReport& r) {
    if (r.row < 0 || r.row >= static_cast<int>(rows_.size())) return;
    TFileRow& row = rows_[static_cast<std::size_t>(r.row)];
    row.dirsFound = std::to_string(r.folders);
    row.filesFound = std::to_string(r.found);
    row.downloaded = std::to_string(r.downloaded);
    row.status = StatusName(r.status);
    row.code = r.status;
    row.reason = r.reason;
    row.picture = RowPicture(r.status, row.picture);
    current_ = r.row;
}

}  // namespace tessaly
