#pragma once
// Decoding and splitting of web addresses.

#include <string>
#include <string_view>

namespace tessaly {

// "+" becomes a blank, "%%" a "%", "%" and two hexadecimal digits the byte they give. A "%"
// not followed by two hexadecimal digits ends the result there.
[[nodiscard]] std::string UrlDecode(std::string_view text);

struct ParsedUrl {
    std::string scheme;
    std::string host;
    std::string path;
    bool operator==(const ParsedUrl&) const = default;
};

// Splits an address into scheme, host and path by the first rule that fits: relative paths,
// "//host/path", http and https addresses, mail addresses, file paths, "scheme://host/path",
// "host:port/path" and "scheme:host/path".
[[nodiscard]] ParsedUrl ParseURL(std::string_view url);
void ParseURL(std::string_view url, std::string& scheme, std::string& host, std::string& path);

// `link` (trimmed) read against the address `base`, as a browser follows a link or a redirect:
// the absolute address, fully encoded.
[[nodiscard]] std::string ResolveUrl(const std::string& base, const std::string& link);

// Which bytes percent-encoding leaves as they are besides the ASCII letters and digits, and how
// it writes a blank.
enum class TPercentSet {
    Component,  // "-", ".", "_", "~" (a query value, a mail subject)
    Path,       // the same and "/" (a relative address of the program's own pages)
    Form,       // "-", ".", "_", "*", and a blank as "+" (form data, as browsers send it)
};

// Every other byte as "%" and two upper-case hexadecimal digits (UTF-8 byte by byte).
[[nodiscard]] std::string PercentEncode(std::string_view text,
                                        TPercentSet set = TPercentSet::Component);

}  // namespace tessaly
