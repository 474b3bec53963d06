/*
 * Tests THtmlScanner, which takes a page as one text (SetHTMLText) or as lines (SetHTML), walks it
 * in Execute and leaves its findings in Parsed(). Those findings are link lists sorted by scheme
 * and by file kind, images, frames, title and META values. Optional callbacks report each tag,
 * text run and comment, and OnParsing reports progress. A second Execute on the same scanner
 * repeats the walk, and the tests check that it gives the same results. The last test covers
 * TagAttributeList, the shared attribute splitter.
 */
#include <gtest/gtest.h>

#include "text/HtmlScanner.h"
#include "text/TagAttributes.h"

namespace tessaly {
namespace {

// Runs one scan of a whole page with no callbacks set.
TParsed Scan(const std::string& page) {
    THtmlScanner s;
    s.SetHTMLText(page);
    s.Execute();
    return s.Parsed();
}

using Links = std::vector<std::string>;

TEST(HtmlScanner, HrefQuotedThreeWaysAndOddAttributes) {
    TParsed p = Scan(
        "<a href=\"x.html\">1</a><A HREF='y.htm'>2</a><a href=z.zip>3</a>"
        "<a name=\"top\">4</a><a class=\"c\" href=\"after.html\">5</a><a href = \"spaced\">6</a>"
        "<a href=unq.html target=_blank>7</a>");
    // An anchor without href still adds an empty entry, so the list keeps one entry per anchor.
    EXPECT_EQ(p.Hyperlinks,
              (Links{"x.html", "y.htm", "z.zip", "", "after.html", "href ", "unq.html "}));
    // None of these links has a scheme, so every one counts as local.
    EXPECT_EQ(p.Locallinks, p.Hyperlinks);
}

TEST(HtmlScanner, LineBreaksAreNotCharacters) {
    THtmlScanner s;
    // Lines are joined with nothing between them, so "<a" and "href" fuse into one word and the
    // first anchor is lost. The second href value, split across lines, is rejoined as "two.html".
    s.SetHTML({"<a", "href=\"one.html\">x</a><a href=\"two", ".html\">y</a>"});
    s.Execute();
    EXPECT_EQ(s.Parsed().Hyperlinks, Links{"two.html"});
    EXPECT_EQ(s.HTML().size(), 3u);

    TParsed crlf = Scan("<a\r\n href=\"three.html\">z</a>");
    EXPECT_EQ(crlf.Hyperlinks, Links{"three.html"});  // the blank before href survives the join
}

TEST(HtmlScanner, TitleCollection) {
    EXPECT_EQ(Scan("<html><title>Page</title></html>").Title, "Page");
    EXPECT_EQ(Scan("<title>A<b>B</b></title>").Title, "B</b>");
    EXPECT_EQ(Scan("<TITLE>Up</TITLE>").Title, "Up");
    // A title that is never closed is left empty.
    EXPECT_EQ(Scan("<title>never closed").Title, "");
}

TEST(HtmlScanner, LinkKindsAndGroups) {
    TParsed p = Scan(
        "<a href=\"mailto:someone@example.com\">m</a>"
        "<a href=\"ftp://f.example.com/a.zip\">f</a>"
        "<a href=\"http://example.com/pics/photo.JPG?size=2\">h</a>"
        "<a href=\"https://secure.example.com/index.html\">s</a>"
        "<a href=\"/local/page.php3\">l</a>"
        "<a href=\"http://example.com/dir.v2/noext\">n</a>"
        "<a href=\"script.cgi\">c</a><a href=\"http://x/movie.mpeg\">v</a>");
    // A mailto link gives its address without the scheme, and it still appears among the
    // hyperlinks.
    EXPECT_EQ(p.EMails, Links{"someone@example.com"});
    EXPECT_EQ(p.Hyperlinks.front(), "mailto:someone@example.com");
    EXPECT_EQ(p.FTPlinks, Links{"ftp://f.example.com/a.zip"});
    EXPECT_EQ(p.HTTPlinks.size(), 3u);
    EXPECT_EQ(p.Locallinks, (Links{"/local/page.php3", "script.cgi"}));
    // The kind is judged by the extension even with a query after it and in upper case: .JPG is an
    // image, .php3 PHP, .cgi PERL and .mpeg media.
    EXPECT_EQ(p.Image.Remote, Links{"http://example.com/pics/photo.JPG?size=2"});
    EXPECT_EQ(p.HTML.Local, Links{"https://secure.example.com/index.html"});  // no "HTTP://" in it
    EXPECT_EQ(p.PHP.Local, Links{"/local/page.php3"});
    EXPECT_EQ(p.PERL.Local, Links{"script.cgi"});
    EXPECT_EQ(p.Media.Remote, Links{"http://x/movie.mpeg"});
    EXPECT_EQ(p.Hyperlinks.size(), 8u);
}

TEST(HtmlScanner, ImagesFramesMetaAndEvents) {
    THtmlScanner s;
    s.SetHTMLText(
        "<img src=\"a.gif\"><frame src='f.html'><META NAME=\"keyword\" CONTENT=\"k1\">"
        "<meta name=\"description\" content=\"lower case is not seen\">"
        "<!-- note --><p>text</p>plain end");
    std::vector<std::string> tags, texts, comments;
    s.OnFoundTag = [&](THtmlScanner&, std::string_view t) { tags.emplace_back(t); };
    s.OnFoundText = [&](THtmlScanner&, std::string_view t) { texts.emplace_back(t); };
    s.OnFoundComment = [&](THtmlScanner&, std::string_view t) { comments.emplace_back(t); };
    s.Execute();
    EXPECT_EQ(s.Parsed().Images, Links{"a.gif"});
    EXPECT_EQ(s.Parsed().FramePages, Links{"f.html"});
    EXPECT_EQ(s.Parsed().Keyword, "k1");
    // Only the upper-case META NAME/CONTENT form is read here.
    EXPECT_EQ(s.Parsed().Description, "");
    EXPECT_EQ(comments, Links{"note"});
    // Text between tags is reported without its markup, including the trailing text after the last
    // tag.
    EXPECT_EQ(texts, (Links{"text", "plain end"}));
    EXPECT_EQ(tags.size(), 6u);  // the comment is not a tag event

    int calls = 0;
    s.OnParsing = [&](THtmlScanner&, int, int) { ++calls; };
    s.Execute();  // the character-by-character walk gives the same results
    EXPECT_GT(calls, 100);
    EXPECT_EQ(s.Parsed().Images, Links{"a.gif"});
    // The collecting vectors are not cleared between runs, so the two text events of each run add
    // up to four.
    EXPECT_EQ(texts.size(), 4u);
}

TEST(HtmlScanner, ForgivingOnBrokenInput) {
    EXPECT_TRUE(Scan("just text, no tags").Hyperlinks.empty());
    // A second '<' starts the tag again, so the inner anchor is still found.
    EXPECT_EQ(Scan("<a <a href=\"inner.html\">x</a>").Hyperlinks, Links{"inner.html"});
    // An unclosed quote ends at the tag's '>'.
    EXPECT_EQ(Scan("<a href=\"unterminated>x</a>").Hyperlinks, Links{"unterminated"});
    EXPECT_TRUE(Scan("<a href=\"open.html\"").Hyperlinks.empty());  // dropped: never closed
    EXPECT_TRUE(Scan("><><<>>").Hyperlinks.empty());
    // The name is found as a plain substring, so "classhref" matches before the real href.
    EXPECT_EQ(THtmlScanner::AttributeValue("a classhref=\"c\" href=\"d\"", "href"), "c");
    EXPECT_EQ(THtmlScanner::AttributeValue("img", "src"), "");
}

// The one reader of a tag's attributes serves the forms and the character-set declarations.
TEST(TagAttributes, SplitAsBrowsersSplitThem) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The first word is the tag's name and never an attribute. Blanks, tabs and newlines separate
    // attributes, and blanks around '=' are allowed. Values may be double-quoted, single-quoted or
    // bare. A trailing '/' is dropped, an unclosed quote takes the rest of the tag, and names keep
    // their case.
    const struct {
        const char* tag;
        Pairs attrs;
    } cases[] = {
        {"meta charset=Shift_JIS", {{"charset", "Shift_JIS"}}},
        {"meta http-equiv = \"Content-Type\" content='text/html; charset=EUC-JP'",
         {{"http-equiv", "Content-Type"}, {"content", "text/html; charset=EUC-JP"}}},
        {"input\ttype=hidden\nname=\"a b\" checked/",
         {{"type", "hidden"}, {"name", "a b"}, {"checked", ""}}},
        {"input value=\"never closed", {{"value", "never closed"}}},
        {"input =stray NAME=x", {{"stray", ""}, {"NAME", "x"}}},
        {"br/", {}},
    };
    for (const auto& c : cases) {
        Pairs got;
        for (const TTagAttribute& a : TagAttributeList(c.tag)) got.emplace_back(a.name, a.value);
        EXPECT_EQ(got, c.attrs) << c.tag;
    }
}

}  // namespace
}  // namespace tessaly
