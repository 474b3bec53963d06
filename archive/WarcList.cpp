/*
 * Lists the .warc.gz files in the output folder's WARC folder, with each file's size, record count
 * and whether it ends in a partial record. It also renders that list as a table for the top page.
 */
#include "archive/WarcList.h"

#include <algorithm>
#include <filesystem>

#include "archive/SiteText.h"
#include "text/HtmlText.h"
#include "warc/WarcScan.h"

namespace tessaly::archive {

std::vector<TWarcListEntry> ListWarcFiles(const std::string& outputFolder) {
    namespace fs = std::filesystem;
    std::vector<TWarcListEntry> list;
    const fs::path folder = fs::path(outputFolder) / "WARC";
    std::error_code ec;
    // A missing WARC folder gives an empty list, which WarcFilesSection turns into no section at
    // all.
    if (!fs::is_directory(folder, ec)) return list;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || !name.ends_with(".warc.gz")) continue;
        const TWarcFileScan scan = ScanWarcFile(e.path().string(), false);
        list.push_back({name, scan.fileSize, scan.records, scan.EndsInPart()});
    }
    // Sorted by name, because directory iteration order is unspecified.
    std::sort(list.begin(), list.end(),
              [](const TWarcListEntry& a, const TWarcListEntry& b) { return a.name < b.name; });
    return list;
}

std::string WarcFilesSection(const std::vector<TWarcListEntry>& files) {
    if (files.empty()) return {};
    std::string p =
        "<h2>Web archive</h2>\n<table class=\"list\" id=\"warc\">\n<tr><th>WARC file</th>"
        "<th class=\"num\">Bytes</th><th class=\"num\">Records</th></tr>\n";
    for (const auto& f : files) {
        // The link climbs one level, from the top page in the site folder to the WARC folder
        // beside it.
        p += "<tr><td><a href=\"../WARC/" + UrlPath(f.name) + "\">" + HtmlEscape(f.name) + "</a>" +
             (f.endsInPart ? " (ends in a partial record)" : "") + "</td><td class=\"num\">" +
             std::to_string(f.bytes) + "</td><td class=\"num\">" + std::to_string(f.records) +
             "</td></tr>\n";
    }
    return p + "</table>\n";
}

}  // namespace tessaly::archive
