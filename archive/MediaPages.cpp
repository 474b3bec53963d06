/*
 * Scans a group's attachment folder into a tree of folders and files and renders two HTML pages
 * from that tree. ScanMedia walks the folder once, recording each file's size, modification time
 * and whether its name is a picture. Each folder's file count and bytes are added into its
 * parents. ForEachFile visits the files so a caller can fill fields such as thumb before FilesPage
 * and PhotosPage read them. FilesPage lists the tree with folders before files; PhotosPage shows
 * one grid of thumbnails for each folder that holds files.
 */
#include "archive/MediaPages.h"

#include <algorithm>
#include <filesystem>

#include "archive/SiteText.h"
#include "archive/Thumbnails.h"
#include "platform/TemporaryFiles.h"
#include "text/HtmlText.h"
#include "text/TextUtils.h"

namespace tessaly::archive {
namespace {

namespace fs = std::filesystem;

// Gives zero when the time cannot be read. Otherwise it gives the file clock's count of
// nanoseconds since that clock's epoch, for comparing times rather than as a calendar date.
std::int64_t MtimeNs(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

void Scan(const fs::path& folder, TMediaFolder& node) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(folder, ec)) entries.push_back(e);
    // CompareText orders the names, and names it reports as equal fall back to byte order, so the
    // order is the same on every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const std::string x = a.path().filename().string(), y = b.path().filename().string();
        const int c = CompareText(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    for (const auto& e : entries) {
        const std::string name = e.path().filename().string();
        if (name.find(kTemporaryMark) != std::string::npos) continue;  // a download under way
        // symlink_status does not follow links, so a link is neither a folder nor a regular file
        // and is skipped. So is any other kind of entry, and any entry whose status fails.
        const fs::file_status status = e.symlink_status(ec);
        if (ec) continue;
        if (fs::is_directory(status)) {
            TMediaFolder sub;
            sub.name = name;
            // rel is relative to the scanned top, with "/" after each folder: file b.jpg in folder
            // a has rel "a/b.jpg".
            sub.rel = node.rel + name + "/";
            Scan(e.path(), sub);
            // Totals roll up, so each folder's count and bytes include all of its subfolders.
            node.fileCount += sub.fileCount;
            node.bytes += sub.bytes;
            node.folders.push_back(std::move(sub));
        } else if (fs::is_regular_file(status)) {
            TMediaFile f;
            f.name = name;
            f.rel = node.rel + name;
            f.size = e.file_size(ec);
            f.mtimeNs = MtimeNs(e.path());
            f.picture = IsPictureName(name);
            ++node.fileCount;
            node.bytes += f.size;
            node.files.push_back(std::move(f));
        }
    }
}

// Empty when the file has no thumbnail; the path is relative to the page, under thumbs/<group>/.
std::string ThumbImage(const TGroupSummary& g, const TMediaFile& f, const char* cls) {
    if (f.thumb.empty()) return "";
    return "<img class=\"" + std::string(cls) + "\" src=\"../../thumbs/" + UrlPath(g.name) + "/" +
           f.thumb + "\" alt=\"\">";
}

// Recursive: each folder's subfolders come first, each nested in its own item with its totals,
// then its files, linked at base plus their rel.
void FolderList(const TGroupSummary& g, const TMediaFolder& node, const std::string& base,
                std::string& p) {
    p += "<ul class=\"tree\">\n";
    for (const TMediaFolder& sub : node.folders) {
        p += "<li class=\"folder\"><span>" + HtmlEscape(sub.name) +
             "/</span><span class=\"size\">" + std::to_string(sub.fileCount) +
             (sub.fileCount == 1 ? " file, " : " files, ") + SizeText(sub.bytes) + "</span>\n";
        FolderList(g, sub, base, p);
        p += "</li>\n";
    }
    for (const TMediaFile& f : node.files) {
        p += "<li class=\"file\"><a href=\"" + base + UrlPath(f.rel) + "\">" +
             ThumbImage(g, f, "small") + HtmlEscape(f.name) + "</a><span class=\"size\">" +
             SizeText(f.size) + "</span></li>\n";
    }
    p += "</ul>\n";
}

// Makes a section only for folders that hold files directly, with subfolders following depth
// first. The heading is rel without its last "/", or "Not in an album" at the top.
void Album(const TGroupSummary& g, const TMediaFolder& node, const std::string& base,
           std::string& p) {
    if (!node.files.empty()) {
        p += "<h2>" +
             (node.rel.empty() ? std::string("Not in an album")
                               : HtmlEscape(node.rel.substr(0, node.rel.size() - 1))) +
             " <span class=\"size\">" + std::to_string(node.files.size()) +
             (node.files.size() == 1 ? " picture" : " pictures") +
             "</span></h2>\n<div class=\"grid\">\n";
        for (const TMediaFile& f : node.files) {
            p += "<figure class=\"thumb\"><a href=\"" + base + UrlPath(f.rel) + "\">" +
                 (f.thumb.empty() ? "<div class=\"noimage\">no preview</div>"
                                  : ThumbImage(g, f, "thumb")) +
                 "</a><figcaption>" + HtmlEscape(f.name) + "<br><span class=\"size\">" +
                 SizeText(f.size) + "</span></figcaption></figure>\n";
        }
        p += "</div>\n";
    }
    for (const TMediaFolder& sub : node.folders) Album(g, sub, base, p);
}

}  // namespace

// An empty or missing folder gives an empty tree with zero counts.
TMediaFolder ScanMedia(const std::string& folder) {
    TMediaFolder top;
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) Scan(folder, top);
    return top;
}

// Visits a folder's own files before those of its subfolders, depth first; the files can be
// changed in place.
void ForEachFile(TMediaFolder& tree, const std::function<void(TMediaFile&)>& visit) {
    for (TMediaFile& f : tree.files) visit(f);
    for (TMediaFolder& sub : tree.folders) ForEachFile(sub, visit);
}

std::string FilesPage(const TGroupSummary& g, const TMediaFolder& tree,
                      const std::string& sectionRel) {
    std::string p = PageHead(g.name + ": Files", "../../");
    p += "<h1><a href=\"index.html\">" + HtmlEscape(g.name) +
         "</a>: Files</h1>\n<p class=\"summary\">" + std::to_string(tree.fileCount) +
         (tree.fileCount == 1 ? " file, " : " files, ") + SizeText(tree.bytes) +
         ".</p>\n<div id=\"files\">\n";
    // Links go three folders up from the page and then into sectionRel, where the files lie.
    FolderList(g, tree, "../../../" + UrlPath(sectionRel), p);
    p += "</div>\n";
    return p + PageFoot();
}

std::string PhotosPage(const TGroupSummary& g, const TMediaFolder& tree,
                       const std::string& sectionRel) {
    std::string p = PageHead(g.name + ": Photos", "../../");
    p += "<h1><a href=\"index.html\">" + HtmlEscape(g.name) +
         "</a>: Photos</h1>\n<p class=\"summary\">" + std::to_string(tree.fileCount) +
         (tree.fileCount == 1 ? " picture, " : " pictures, ") + SizeText(tree.bytes) +
         ".</p>\n<div id=\"photos\">\n";
    Album(g, tree, "../../../" + UrlPath(sectionRel), p);
    p += "</div>\n";
    return p + PageFoot();
}

}  // namespace tessaly::archive
