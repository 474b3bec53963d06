/*
 * Table-driven checks of the URL text helpers UrlDecode, ParseURL and PercentEncode. Each case's
 * input is streamed into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "text/UrlUtils.h"

namespace tessaly {
namespace {

TEST(UrlDecode, DecodesAndStopsAtBrokenEscapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // "+" becomes a blank and "%%" a single "%". A "%" without two hex digits after it ends the
    // output, as "abc%4" gives "abc". Decoded bytes such as "%e9" are kept raw, not checked as
    // UTF-8.
    for (const Case& c : {Case{"a+b%20c%25%%d", "a b c%%d"}, Case{"abc%zz", "abc"},
                          Case{"abc%4", "abc"}, Case{"abc%", "abc"}, Case{"%41%42", "AB"},
                          Case{"%e9t%C3%A9", "\xE9t\xC3\xA9"}, Case{"", ""}}) {
        EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
    }
    // "%00" yields a real NUL, so the expected string is built with length 3; the literal alone
    // would stop at the NUL.
    EXPECT_EQ(UrlDecode("a%00b"), std::string("a\0b", 3));
}

TEST(ParseURL, FirstMatchingRuleWins) {
    struct Case {
        const char* url;
        ParsedUrl want;
    };
    // Input is trimmed and the scheme lowercased while the host keeps its case. A bare "user@host"
    // gets "mailto", and drive and UNC paths get "file". A colon after a "/" starts no scheme.
    const Case cases[] = {
        {"http://hostname/group/x/", {"http", "hostname", "/group/x/"}},
        {"  HTTPS://Host  ", {"https", "Host", ""}},
        {"http:host/p", {"http", "host", "/p"}},
        {"//host/p", {"", "host", "/p"}},
        {"//host", {"", "host", ""}},
        {"/abs/path", {"", "", "/abs/path"}},
        {"../up", {"", "", "../up"}},
        {"./here", {"", "", "./here"}},
        {"*", {"", "", "*"}},
        {"host:8080/p", {"", "host:8080", "/p"}},
        {"host:8080", {"", "host:8080", ""}},
        {"news:comp", {"news", "comp", ""}},
        {"mailto: someone@example.com ", {"mailto", "someone@example.com", ""}},
        {"someone@example.com", {"mailto", "someone@example.com", ""}},
        {"@nobody", {"", "", "@nobody"}},
        {"file:/etc/x", {"file", "", "/etc/x"}},
        {"c:\\dir\\f.txt", {"file", "", "c:\\dir\\f.txt"}},
        {"\\\\server\\share", {"file", "", "\\\\server\\share"}},
        {"ftp://files.example.com/pub/a", {"ftp", "files.example.com", "/pub/a"}},
        {"dir/file:x", {"", "", "dir/file:x"}},
        {"relative/path", {"", "", "relative/path"}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseURL(c.url), c.want) << c.url;
}

// The three sets differ only in "~", "/", "*" and the blank; everything else is encoded alike.
TEST(PercentEncode, EachSetKeepsItsOwnBytes) {
    struct Case {
        TPercentSet set;
        const char* in;
        const char* out;
    };
    // The form set gives "+" for a blank, keeps "*" and encodes "~" and "/". The path set keeps
    // "/" and "~" but encodes "*".
    const Case cases[] = {
        {TPercentSet::Component, "Az09-._~", "Az09-._~"},
        {TPercentSet::Component, "a b/c*d+e", "a%20b%2Fc%2Ad%2Be"},
        {TPercentSet::Path, "Maps & Routes/n\xC3\xA9.gpx", "Maps%20%26%20Routes/n%C3%A9.gpx"},
        {TPercentSet::Path, "~x*", "~x%2A"},
        {TPercentSet::Form, "demo & co", "demo+%26+co"},
        {TPercentSet::Form, "a~b*c/d", "a%7Eb*c%2Fd"},
    };
    // The enum class is cast to int because it has no stream operator.
    for (const Case& c : cases)
        EXPECT_EQ(PercentEncode(c.in, c.set), c.out) << static_cast<int>(c.set) << " " << c.in;
}

}  // namespace
}  // namespace tessaly
