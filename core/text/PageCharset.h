#pragma once
// The character set a saved page is written in, and the page in UTF-8 when it is written in
// one the readers do not take directly. A page says its character set in its head: a
// <meta http-equiv="Content-Type" content="...; charset=X"> counts first, then the page's own
// <meta charset="X"> or <?xml ... encoding="X"?>. Labels are taken as browsers take them (the
// labels of a subset name its superset: GB2312 and GBK are read as GB18030, EUC-KR as
// Windows-949, Shift_JIS as Windows-31J, ISO-8859-9 as Windows-1254) and converted with the
// converters Qt offers (ICU's, on Debian). UTF-8 and Windows-1252 with the labels browsers read
// as it (ISO-8859-1, US-ASCII) are read by HtmlText itself; a page that declares nothing, a
// character set no converter knows, or one whose bytes are not what it declares but valid UTF-8
// (pages saved from the service's later years declared ISO-8859-1 and held UTF-8) is read as
// UTF-8 when its bytes are valid UTF-8, else as Windows-1252.

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The character set `page` declares (the label as written, lower case, blanks trimmed), or ""
// when its head declares none.
[[nodiscard]] std::string DeclaredCharset(std::string_view page);

// The page's bytes in UTF-8 when they must be converted to be read (it declares a character set
// other than UTF-8 and Windows-1252 that a converter knows, holds a byte that reads differently
// there than in ASCII, and is not valid UTF-8 with bytes above 0x7F); nothing when the page reads
// as it is. Characters a converter cannot map come out as U+FFFD.
[[nodiscard]] std::optional<std::string> PageInUtf8(std::string_view page);

}  // namespace tessaly
