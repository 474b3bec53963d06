#include "harvest/site/YahooFiles.h"

#include "service/ServiceHosts.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

// A folder page longer than this (a folder of more than about a thousand files) is not kept as
// the session browser's document once its links are read: the console shows a note in its
// place, and the memory of a big folder's download is its files' addresses, not its page.
constexpr std::size_t kKeptFolderPageBytes = 256 * 1024;

}  // namespace

bool TYahooFiles::ListFolder(const std::string& folderPath, std::vector<std::string>& folders,
                             std::vector<std::string>& files) {
    TPagePtr page;
    if (FetchPage(FilesURL(folderPath), page) != dsOk) return false;
    SaveDebugPage(page->Source(), "Files.html");
    folders.clear();
    files.clear();
    // A folder of thousands of files has a page of megabytes: its links are read here, not
    // cached in the page, and the session's browser lets go of such a page's text before the
    // folder downloads.
    std::vector<std::string> links = ReadLinks(page->Source());
    const bool big = page->Source().size() > kKeptFolderPageBytes;
    page.reset();
    if (big) owner_.BrowserLetGoOfPageText();
    for (auto& link : links) link = Absolute(link);
    SortLinks(std::move(links), folders, files);
    return true;
}

void TYahooFiles::SortLinks(std::vector<std::string> links, std::vector<std::string>& folders,
                            std::vector<std::string>& files) {
    const std::string base = FilesRootKey();
    const std::string folderPrefix = "HTTP://" + base;
    const std::string fileStore = UpperCase(std::string(hosts::kFileStore) + "/");
    const std::string top = Trim(UpperCase(FilesURL("/")));
    for (auto& link : links) {
        std::string upper = UpperCase(link);
        const bool onFileStore = upper.find(fileStore) != std::string::npos;
        if (!onFileStore && upper.find(base) == std::string::npos) continue;
        if (!onFileStore) {
            if (Trim(upper) == top) continue;  // the link back to the top folder
            // Another view of a folder page (a sort order: "/files/?sort=date") is no file.
            const auto query = upper.find('?');
            if (query != std::string::npos && query > 0 && upper[query - 1] == '/') continue;
        }
        const bool isFolder =
            !onFileStore && StartsStr(folderPrefix, upper) && !link.empty() && link.back() == '/';
        auto& seen = isFolder ? foldersSeen_ : filesSeen_;
        if (!seen.insert(SeenKey(upper)).second) continue;
        (isFolder ? folders : files).push_back(std::move(link));
    }
}

TYahooFiles::TSeenKey TYahooFiles::SeenKey(std::string_view upper) {
    // The library's string hash and FNV-1a: two digests of different make.
    return {std::hash<std::string_view>{}(upper), Fnv1a64(upper)};
}

std::string TYahooFiles::FolderPathFromURL(const std::string& url) const {
    const std::string prefix = "HTTP://" + FilesRootKey();
    if (url.size() < prefix.size() || UpperCase(url.substr(0, prefix.size())) != prefix ||
        url.back() != '/')
        return {};
    return url.substr(prefix.size() - 1);  // from the "/" that closes the root
}

}  // namespace tessaly
