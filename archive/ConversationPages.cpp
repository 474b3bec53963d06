/*
 * Builds the HTML for a group's conversation list, each conversation's pages and the group's
 * attachments page, plus the relative names these pages link by. Names are derived from a
 * conversation id and a page index alone, so any page can link to another without reading it.
 * MessageTextHtml turns a stored body into text, dropping the sponsor blocks and folding quoted
 * runs. ConversationPage combines that text with attachment links and neighbour links. Every
 * relative prefix such as "../../" matches the depth of the page being written under the site
 * folder.
 */
#include "archive/ConversationPages.h"

#include <algorithm>
#include <cstdio>

#include "archive/SiteText.h"

namespace tessaly::archive {
namespace {

// The first ten characters of the date's short text; empty when there is no date.
std::string DateOnly(const std::optional<TMessageDate>& d) {
    return d ? d->ShortText().substr(0, 10) : std::string();
}

// Trailing carriage returns go too, so bodies with CRLF line ends split the same as LF ones.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// "--- In DemoGroup@yahoogroups.com, "Ann" <ann@...> wrote:": what follows quotes the message
// answered.
bool IsQuoteHeader(std::string_view line) {
    // An indented header counts as well.
    line = TrimLeft(line);
    return line.starts_with("--- In ") && line.find('@') != std::string_view::npos &&
           line.find("wrote") != std::string_view::npos;
}

bool IsQuoted(std::string_view line) {
    return TrimLeft(line).starts_with('>');
}

// The service's lines around its advertising, put into the messages it sent out.
bool IsSponsorStart(std::string_view line) {
    return line.starts_with("------------------------ Yahoo! Groups Sponsor");
}
bool IsSponsorEnd(std::string_view line) {
    // Any dashed line ending in "~->" closes a sponsor block, and is itself dropped.
    return line.starts_with("----") && line.ends_with("~->");
}
bool IsLinksFooter(std::string_view line) {
    return TrimLeft(line) == "Yahoo! Groups Links";
}

// Wraps lines [from, to) in a <details> block, joined by newlines with none after the last. Three
// lines give the summary "Quoted text (3 lines)".
std::string Folded(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
    std::string out = "<details><summary>Quoted text (" + std::to_string(to - from) +
                      (to - from == 1 ? " line" : " lines") + ")</summary>";
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out.push_back('\n');
        out += ShownText(lines[i]);
    }
    return out + "</details>";
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A saved attachment as a link with its thumbnail (a picture's) and its size; `root` leads
// from the page to the site's folder.
std::string AttachmentLink(const TGroupSummary& g, const TMediaFile& f, const std::string& root) {
    // `root` climbs from the page to the site folder, and "../" leaves it for the output folder.
    // From there the group's Attachments path and the file's rel lead to the saved file.
    std::string p =
        "<a href=\"" + root + "../" + UrlPath(g.attachmentsRel) + UrlPath(f.rel) + "\">";
    if (!f.thumb.empty())
        p += "<img class=\"small\" src=\"" + root + "thumbs/" + UrlPath(g.name) + "/" + f.thumb +
             "\" alt=\"\">";
    return p + IsolatedText(f.rel) + "</a> <span class=\"size\">" + SizeText(f.size) + "</span>";
}

}  // namespace

// Id 123: page 0 gives "conversations/0000123.html", and page 1 gives
// "conversations/0000123-2.html", as the shown number is page + 1. %07lld pads to seven digits but
// never cuts longer ids.
std::string ConversationPageName(std::int64_t id, std::size_t page) {
    char buf[64];
    if (page == 0) {
        std::snprintf(buf, sizeof buf, "conversations/%07lld.html", static_cast<long long>(id));
    } else {
        std::snprintf(buf, sizeof buf, "conversations/%07lld-%zu.html", static_cast<long long>(id),
                      page + 1);
    }
    return buf;
}

// Rounds up, and never gives fewer than one page, so an empty conversation still gets one. 250
// messages give 3 pages; 0 give 1.
std::size_t ConversationPageCount(std::size_t messages) {
    return std::max<std::size_t>(
        1, (messages + kMessagesPerConversationPage - 1) / kMessagesPerConversationPage);
}

std::string ConversationMboxName(std::int64_t id) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "conversations/%07lld.mbox", static_cast<long long>(id));
    return buf;
}

std::string GroupMboxName(const std::string& group) {
    return group + ".mbox";
}

std::string MessageInConversation(const TConversationIndex& index, std::int64_t number) {
    const TMessagePlace place = index.PlaceOf(number);
    // PlaceOf returns conversation 0 for a number in no conversation.
    if (place.conversation == 0) return {};
    // Position 150 with 100 per page lands on page index 1, giving
    // "conversations/0000123-2.html#m456".
    return ConversationPageName(place.conversation, place.position / kMessagesPerConversationPage) +
           "#m" + std::to_string(number);
}

std::string ConversationListName(std::size_t page) {
    return page == 0 ? "conversations.html" : "conversations-" + std::to_string(page + 1) + ".html";
}

std::string MessageTextHtml(std::string_view body) {
    std::vector<std::string_view> lines;
    bool inSponsor = false;
    std::size_t at = 0;
    // The "<=" makes a body ending in "\n" (or an empty body) yield a final empty line, trimmed
    // below. Setting `at` to end + 1 past the size ends the loop.
    while (at <= body.size()) {
        std::size_t end = body.find('\n', at);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = TrimRight(body.substr(at, end - at));
        at = end + 1;
        if (inSponsor) {
            inSponsor = !IsSponsorEnd(line);
            continue;
        }
        if (IsSponsorStart(line)) {
            inSponsor = true;
            continue;
        }
        // The footer and everything after it are left out.
        if (IsLinksFooter(line)) break;
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;

    std::string out = "<div class=\"text\">";
    bool lineOpen = false;  // a line of plain text was written and wants its line end
    for (std::size_t i = first; i < lines.size();) {
        std::size_t to = i;
        // A quote header folds itself and every remaining line of the message.
        if (IsQuoteHeader(lines[i])) {
            to = lines.size();
        } else {
            while (to < lines.size() && IsQuoted(lines[to])) ++to;
        }
        // `to` equal to `i` means the line is plain text.
        if (to > i) {
            out += Folded(lines, i, to);
            // The <details> block ends its own line, so no line end is written before the next
            // plain line.
            lineOpen = false;
            i = to;
            continue;
        }
        if (lineOpen) out.push_back('\n');
        out += ShownText(lines[i]);
        lineOpen = true;
        ++i;
    }
    return out + "</div>";
}

std::string ConversationListPage(const TGroupSummary& g,
                                 const std::vector<TConversation>& conversations,
                                 std::size_t page) {
    // Rounds up. No conversations give zero pages, and the pager is left out.
    const std::size_t pages =
        (conversations.size() + kConversationsPerPage - 1) / kConversationsPerPage;
    const std::string title = g.name + ": conversations" +
                              (pages > 1 ? ", page " + std::to_string(page + 1) : std::string());
    std::string p = PageHead(title, "../../");
    p += "<h1><a href=\"index.html\">" + ShownText(g.name) + "</a>: conversations</h1>\n";
    std::string pager;
    if (pages > 1) {
        pager = "<p class=\"pager\">";
        // The first and the last page and those near this one: a group of many thousands of
        // conversations would otherwise repeat a thousand links on each of its pages.
        constexpr std::size_t kNear = 5;
        bool gap = false;
        for (std::size_t k = 0; k < pages; ++k) {
            const bool end = k == 0 || k + 1 == pages;
            // With 30 pages on index 14, indices 9 through 19 are shown besides the first and the
            // last: links 1, ..., 10 to 20, ..., 30.
            if (!end && (k + kNear < page || k > page + kNear)) {
                gap = true;
                continue;
            }
            if (gap) pager += "<span>&hellip;</span> ";
            gap = false;
            pager += k == page ? "<span>" + std::to_string(k + 1) + "</span>"
                               : "<a href=\"" + ConversationListName(k) + "\">" +
                                     std::to_string(k + 1) + "</a>";
            pager += " ";
        }
        pager += "</p>\n";
    }
    p += "<p class=\"summary\">" + Plural(conversations.size(), "conversation", "conversations") +
         ", the one with the newest message first.</p>\n" + pager;
    p += "<table class=\"list\" id=\"conversations\">\n<tr><th>Subject</th><th "
         "class=\"num\">Messages</th><th>People</th><th>First</th><th>Last</th></tr>\n";
    // A page index past the end gives `to` below `from`, so no rows.
    const std::size_t from = page * kConversationsPerPage;
    const std::size_t to = std::min(conversations.size(), from + kConversationsPerPage);
    for (std::size_t i = from; i < to; ++i) {
        const TConversation& c = conversations[i];
        p += "<tr><td><a href=\"" + ConversationPageName(c.id) + "\">" +
             (c.subject.empty() ? std::string("<span class=\"unknown\">no subject</span>")
                                : IsolatedText(c.subject)) +
             "</a></td><td class=\"num\">" + std::to_string(c.numbers.size()) + "</td><td>";
        // At most four names, then "and N more"; six people show four names and "and 2 more".
        constexpr std::size_t kPeopleShown = 4;
        for (std::size_t k = 0; k < c.people.size() && k < kPeopleShown; ++k)
            p += (k > 0 ? ", " : "") + IsolatedText(c.people[k]);
        if (c.people.size() > kPeopleShown)
            p += " and " + std::to_string(c.people.size() - kPeopleShown) + " more";
        p += "</td><td class=\"date\">" + DateOnly(c.first) + "</td><td class=\"date\">" +
             DateOnly(c.last) + "</td></tr>\n";
    }
    p += "</table>\n" + pager;
    return p + PageFoot();
}

std::string ConversationPage(const TGroupSummary& g, const TConversation& c,
                             const std::vector<TShownMessage>& messages,
                             const TConversationPlace& place, std::size_t page) {
    // A page index at or past `pages` is clamped below and shows no messages.
    const std::size_t pages = ConversationPageCount(messages.size());
    // The page sits one folder below the group's.
    std::string p = PageHead(g.name + ": " + c.subject +
                                 (pages > 1 ? ", page " + std::to_string(page + 1) : std::string()),
                             "../../../");
    // Three levels climb to the site folder and one more leaves it, so this reaches the group's
    // saved message pages.
    const std::string saved = "../../../../" + UrlPath(g.messagesRel);
    std::string nav = "<p class=\"convnav\">";
    // A neighbour's link always goes to its first page.
    nav += place.previous != nullptr
               ? "<a rel=\"prev\" href=\"../" + ConversationPageName(place.previous->id) +
                     "\">&larr; Earlier conversation</a>"
               : std::string("<span>&larr; Earlier conversation</span>");
    nav += "<a href=\"../" + ConversationListName(0) + "\">All conversations</a>";
    nav += "<a class=\"mbox\" download href=\"../" + ConversationMboxName(c.id) +
           "\">This conversation as mbox</a>";
    nav += place.next != nullptr
               ? "<a rel=\"next\" href=\"../" + ConversationPageName(place.next->id) +
                     "\">Later conversation &rarr;</a>"
               : std::string("<span>Later conversation &rarr;</span>");
    nav += "</p>\n";
    p += "<h1><a href=\"../index.html\">" + ShownText(g.name) + "</a>: " +
         (c.subject.empty() ? std::string("<span class=\"unknown\">no subject</span>")
                            : IsolatedText(c.subject)) +
         "</h1>\n<p class=\"summary\">" + Plural(c.numbers.size(), "message", "messages");
    // GatherConversations sets `last` whenever it sets `first`. The same day gives "on", different
    // days give "from ... to", and no date adds nothing.
    if (c.first && DateOnly(c.first) == DateOnly(c.last)) {
        p += ", on " + DateOnly(c.first);
    } else if (c.first) {
        p += ", from " + DateOnly(c.first) + " to " + DateOnly(c.last);
    }
    p += ".</p>\n" + nav;
    std::string pager;
    if (pages > 1) {
        pager = "<p class=\"pager\">Pages: ";
        // Each entry shows the message numbers its page spans, e.g. "#120–#348". More than one
        // page implies more than 100 messages, so both indices exist.
        for (std::size_t k = 0; k < pages; ++k) {
            const std::size_t from = k * kMessagesPerConversationPage;
            const std::size_t to = std::min(messages.size(), from + kMessagesPerConversationPage);
            const std::string range = "#" + std::to_string(messages[from].entry->number) +
                                      "&ndash;#" + std::to_string(messages[to - 1].entry->number);
            pager += k == page ? "<span>" + range + "</span> "
                               : "<a href=\"../" + ConversationPageName(c.id, k) + "\">" + range +
                                     "</a> ";
        }
        pager += "</p>\n";
    }
    p += pager;
    // Gives nothing when there is no neighbour or its conversation page is unknown.
    auto link = [](std::int64_t number, const std::string& where, const std::string& text) {
        if (number == 0 || where.empty()) return std::string();
        return "<a href=\"../" + where + "\">" + text + "</a>";
    };
    const std::size_t from = std::min(messages.size(), page * kMessagesPerConversationPage);
    const std::size_t to = std::min(messages.size(), from + kMessagesPerConversationPage);
    for (std::size_t k = from; k < to; ++k) {
        const TShownMessage& m = messages[k];
        const TCatalogEntry& e = *m.entry;
        const std::string n = std::to_string(e.number);
        p += "<article class=\"message\" id=\"m" + n + "\">\n<div class=\"meta\"><b>" +
             (e.author ? IsolatedText(*e.author)
                       : std::string("<span class=\"unknown\">unknown</span>")) +
             "</b> &middot; " +
             (e.date       ? e.date->ShortText()
              : e.dateText ? ShownText(*e.dateText)
                           : std::string("<span class=\"unknown\">no date</span>")) +
             " &middot; #" + n + "<a href=\"" + saved + UrlPath(e.file) + "\">saved page</a>" +
             link(m.previous, m.previousPlace, "&larr; #" + std::to_string(m.previous)) +
             link(m.next, m.nextPlace, "#" + std::to_string(m.next) + " &rarr;") + "</div>\n";
        // Compared in tidied form, so "Re: Hello" under "Hello" is not repeated, while a changed
        // subject is shown.
        if (e.subject && ConversationSubject(*e.subject) != ConversationSubject(c.subject))
            p += "<div class=\"meta\">Subject: " + IsolatedText(*e.subject) + "</div>\n";
        if (!m.attachments.empty()) {
            p += "<ul class=\"attachments\">\n";
            for (const TMediaFile* f : m.attachments)
                p += "<li>" + AttachmentLink(g, *f, "../../../") + "</li>\n";
            p += "</ul>\n";
        }
        // A body that could not be read is noted in its place, and the message is still listed.
        p += m.body ? MessageTextHtml(*m.body)
                    : std::string("<p class=\"unknown\">The saved page could not be read.</p>");
        p += "\n</article>\n";
    }
    p += pager + nav;
    return p + PageFoot();
}

std::string AttachmentsPage(const TGroupSummary& g, const TAttachmentPlaces& places,
                            const std::vector<TCatalogEntry>& entries,
                            const TConversationIndex& conversations) {
    std::string p = PageHead(g.name + ": attachments", "../../");
    p += "<h1><a href=\"index.html\">" + ShownText(g.name) + "</a>: attachments</h1>\n";
    p += "<table class=\"list\" id=\"attachments\">\n<tr><th>Attachment</th><th "
         "class=\"num\">#</th><th>Subject</th><th>Author</th></tr>\n";
    const std::string saved = "../../../" + UrlPath(g.messagesRel);
    // ofMessage is ordered by number. lower_bound needs `entries` sorted by number, and a number
    // missing from them skips its files.
    for (const auto& [number, files] : places.ofMessage) {
        const auto e =
            std::lower_bound(entries.begin(), entries.end(), number,
                             [](const TCatalogEntry& a, std::int64_t n) { return a.number < n; });
        if (e == entries.end() || e->number != number) continue;
        for (const TMediaFile* f : files) {
            p += "<tr><td>" + AttachmentLink(g, *f, "../../") +
                 "</td><td class=\"num\"><a href=\"" + saved + UrlPath(e->file) + "\">" +
                 std::to_string(number) + "</a></td><td>";
            // An empty place means the message is in no conversation, so the subject is shown
            // without a link.
            const std::string place = MessageInConversation(conversations, number);
            const std::string subject =
                e->subject ? IsolatedText(*e->subject) : "<span class=\"unknown\">unknown</span>";
            p += !place.empty() ? "<a href=\"" + place + "\">" + subject + "</a>" : subject;
            p += "</td><td>" +
                 (e->author ? IsolatedText(*e->author) : "<span class=\"unknown\">unknown</span>") +
                 "</td></tr>\n";
        }
    }
    p += "</table>\n";
    // The section appears only when some file could not be placed.
    if (!places.unplaced.empty()) {
        p += "<h2>Not placed</h2>\n<p>Neither a record of the attachment runs nor the file's "
             "name tells which message these belong to.</p>\n<ul class=\"attachments\" "
             "id=\"unplaced\">\n";
        for (const TMediaFile* f : places.unplaced)
            p += "<li>" + AttachmentLink(g, *f, "../../") + "</li>\n";
        p += "</ul>\n";
    }
    return p + PageFoot();
}

}  // namespace tessaly::archive
