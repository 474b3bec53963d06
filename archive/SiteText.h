#pragma once
// Small pieces of text the site's pages and scripts are made of.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::archive {

// A relative path as a link: every byte but letters, digits, "-._~" and "/" percent-encoded,
// so names with blanks, "#", "?" or "%" link to themselves.
[[nodiscard]] std::string UrlPath(std::string_view path);
// A JavaScript string literal (double-quoted), safe inside a <script> file.
[[nodiscard]] std::string JsString(std::string_view text);
// "980 bytes", "12.3 KB", "4.0 MB".
[[nodiscard]] std::string SizeText(std::uint64_t bytes);
// A 64-bit FNV-1a hash as 16 hex digits, for names derived from paths.
[[nodiscard]] std::string HashName(std::string_view text);
// A text of a saved page (a subject, an author) as a list shows it: escaped, inside a <bdi> so
// that right-to-left text or a stray direction override in it cannot reorder what is around it,
// the overrides and isolates themselves dropped and other control characters shown as the
// symbols that stand for them (U+2400 and on).
[[nodiscard]] std::string IsolatedText(std::string_view text);
// The same without the <bdi>, for a page's title and a message's text.
[[nodiscard]] std::string ShownText(std::string_view text);
// The head of a page of the site: `root` leads from the page to the site's folder ("",
// "../../").
[[nodiscard]] std::string PageHead(std::string_view title, std::string_view root);
[[nodiscard]] std::string PageFoot();

}  // namespace tessaly::archive
