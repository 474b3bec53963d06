/*
 * Builds immutable TPage values, shared through TPagePtr, and reads a page's links with the HTML
 * scanner on demand. Links caches the result of ReadLinks inside the page, and None hands out one
 * empty page created on first use.
 */
#include "browser/Page.h"

#include "text/HtmlScanner.h"

namespace tessaly {

TPage::TPage(std::string location, int status, std::string source, std::string failure)
    : location_(std::move(location)),
      status_(status),
      source_(std::move(source)),
      failure_(std::move(failure)) {}

const std::vector<std::string>& TPage::Links() const {
    // Double-checked: the acquire load pairs with the release store below, so a thread that sees
    // true also sees the filled links_; the re-check under the mutex stops a second read.
    if (linksRead_.load(std::memory_order_acquire)) return links_;
    std::lock_guard lock(linksMutex_);
    if (!linksRead_.load(std::memory_order_relaxed)) {
        links_ = ReadLinks(source_);
        linksRead_.store(true, std::memory_order_release);
    }
    return links_;
}

const TPagePtr& TPage::None() {
    static const TPagePtr none = std::make_shared<const TPage>();
    return none;
}

std::vector<std::string> ReadLinks(const std::string& source) {
    if (source.empty()) return {};
    THtmlScanner scanner;
    scanner.HyperlinksOnly = true;
    scanner.SetHTMLView(source);
    scanner.Execute();
    return std::move(scanner.Parsed().Hyperlinks);
}

TPagePtr MakePage(std::string location, int status, std::string source, std::string failure) {
    return std::make_shared<const TPage>(std::move(location), status, std::move(source),
                                         std::move(failure));
}

}  // namespace tessaly
