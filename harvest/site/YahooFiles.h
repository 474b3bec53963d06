#pragma once
// TYahooFiles: the site access object of the Files section for one group and run. It lists one
// folder page of the group's Files tree at a time, tells its subfolders (pages on the groups
// host) from its files (links on the file store, or other links of the tree), and remembers
// every folder and file it has handed out, so each is taken once per group and run however
// many pages link to it.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "harvest/site/YahooBase.h"

namespace tessaly {

class TYahooFiles : public TYahooBase {
public:
    using TYahooBase::TYahooBase;

    // Fetches the folder page of `folderPath` ("/", "/Minutes/", ...) and fills the subfolder
    // URLs and file URLs not handed out before, in page order; false when the page could not be
    // fetched (LastFailure says why).
    bool ListFolder(const std::string& folderPath, std::vector<std::string>& folders,
                    std::vector<std::string>& files);
    // The folder path of a folder URL of this group ("/Minutes/2004/", as the service spells
    // it), or "" for any other URL.
    [[nodiscard]] std::string FolderPathFromURL(const std::string& url) const;
    // Sorts the absolute links of a folder page into subfolders and files (what ListFolder does
    // once the page is in).
    void SortLinks(std::vector<std::string> links, std::vector<std::string>& folders,
                   std::vector<std::string>& files);

private:
    // The URLs already handed out, upper-cased (the lists compare without regard to letter
    // case), each kept as two independent 64-bit digests rather than as text: a run over
    // folders of tens of thousands of files remembers every one of them, and two different
    // addresses share both digests with a chance of about one in 2^128.
    using TSeenKey = std::pair<std::uint64_t, std::uint64_t>;
    struct TSeenHash {
        std::size_t operator()(const TSeenKey& key) const noexcept { return key.first; }
    };
    [[nodiscard]] static TSeenKey SeenKey(std::string_view upper);
    std::unordered_set<TSeenKey, TSeenHash> foldersSeen_;
    std::unordered_set<TSeenKey, TSeenHash> filesSeen_;
};

}  // namespace tessaly
