/*
 * Builds the HTML of the pages that list a group's messages. Summarize folds a group's catalog
 * entries, sorted by number, into a TGroupSummary: counts, first and last number and date,
 * messages per month key, and the runs of numbers per block. TopPage and GroupPage render
 * summaries, and GroupPage links to the month and number pages by the names MonthPageName and
 * NumberPageName give. ListPage renders one such page from a chosen subset of entries. Every page
 * is PageHead, a body and PageFoot, with each path passed through UrlPath and each saved text
 * escaped.
 */
#include "archive/SitePages.h"

#include <cstdio>

#include "archive/ConversationPages.h"
#include "archive/SearchBlock.h"
#include "archive/SiteText.h"
#include "text/HtmlText.h"

namespace tessaly::archive {
namespace {

// Indexed by month minus one; GroupPage also uses the first three letters of each name as its
// column heads.
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

std::string Unknown(const std::string& what) {
    return "<span class=\"unknown\">" + HtmlEscape(what) + "</span>";
}

// Gives the first ten characters of the date's short text, or the plain word when there is no date
// (not marked up as Unknown is).
std::string DateOnly(const std::optional<TMessageDate>& d) {
    if (!d) return "unknown";
    return d->ShortText().substr(0, 10);
}

// Picks the word by the exact count: Count(1, "was", "were") gives "1 was", and Count(0, ...)
// gives "0 were".
std::string Count(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Entries must come sorted by number. The first and last numbers are taken from the first and last
// entries, and a block run grows only while consecutive entries share a block, so an unsorted list
// would split one block into several runs.
TGroupSummary Summarize(const std::string& name, const std::string& messagesRel,
                        const std::vector<TCatalogEntry>& entries) {
    TGroupSummary s;
    s.name = name;
    s.dir = "groups/" + name + "/";
    s.messagesRel = messagesRel;
    for (const TCatalogEntry& e : entries) {
        ++s.messages;
        if (e.purged) ++s.purged;
        // Set from the first entry, since firstNumber is still 0 at that point.
        if (s.firstNumber == 0) s.firstNumber = e.number;
        s.lastNumber = e.number;
        // Dates are compared by WallSeconds, so the earliest and latest are found whatever order
        // the dates come in.
        if (e.date) {
            if (!s.firstDate || e.date->WallSeconds() < s.firstDate->WallSeconds())
                s.firstDate = e.date;
            if (!s.lastDate || e.date->WallSeconds() > s.lastDate->WallSeconds())
                s.lastDate = e.date;
        } else if (!e.purged) {
            ++s.undated;
        }
        // Purged entries get no month, so the month table counts only kept messages; a dateless
        // entry falls under its MonthKey, which the summary documents as "unknown".
        if (!e.purged) ++s.months[e.MonthKey()];
        const std::int64_t b = BlockOf(e.number);
        // A new range starts only when the block changes: numbers 5, 7 and 9 in one block become a
        // single range from 5 to 9.
        if (s.blocks.empty() || s.blocks.back().block != b)
            s.blocks.push_back({b, e.number, e.number});
        s.blocks.back().last = e.number;
    }
    return s;
}

// The name carries block times kBlockSize, the first number the block covers, zero-padded to seven
// digits.
std::string NumberPageName(std::int64_t block) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "numbers-%07lld.html",
                  static_cast<long long>(block * kBlockSize));
    return buf;
}

// Key "2004-12": characters 5 and 6 give month 12, kMonthNames[11] is "December", and the first
// four characters give the year, so the title is "December 2004".
std::string MonthTitle(const std::string& key) {
    if (key == "unknown") return "Without a date";
    const int month = std::stoi(key.substr(5, 2));
    return std::string(kMonthNames[month - 1]) + " " + key.substr(0, 4);
}

std::string MonthPageName(const std::string& month) {
    return "month-" + month + ".html";
}

// The summary adds up every group's messages. Each row links to the group's index page, and the
// Files and Photos cells hold a link only when their count is above zero.
std::string TopPage(const std::vector<TGroupSummary>& groups, const std::string& extra) {
    std::int64_t messages = 0;
    for (const auto& g : groups) messages += g.messages;
    std::string p = PageHead("The archive", "");
    p += "<h1>The archive</h1>\n<p class=\"summary\">" +
         Count(static_cast<std::int64_t>(groups.size()), "group", "groups") + ", " +
         Count(messages, "message", "messages") +
         ". <a href=\"search.html\">Search the messages</a>.</p>\n";
    p += "<table class=\"list\" id=\"groups\">\n<tr><th>Group</th><th class=\"num\">Messages</th>"
         "<th>From</th><th>To</th><th class=\"num\">Files</th><th class=\"num\">Photos</th></tr>\n";
    for (const auto& g : groups) {
        // A group that has messages but no dated one shows a marked "unknown" in From and To; a
        // group with no messages leaves both cells blank.
        p += "<tr><td><a href=\"" + UrlPath(g.dir) + "index.html\">" + HtmlEscape(g.name) +
             "</a></td><td class=\"num\">" + std::to_string(g.messages) +
             "</td><td class=\"date\">" +
             (g.firstDate ? DateOnly(g.firstDate) : (g.messages > 0 ? Unknown("unknown") : "")) +
             "</td><td class=\"date\">" +
             (g.lastDate ? DateOnly(g.lastDate) : (g.messages > 0 ? Unknown("unknown") : "")) +
             "</td><td class=\"num\">" +
             (g.files > 0 ? "<a href=\"" + UrlPath(g.dir) + "files.html\">" +
                                std::to_string(g.files) + "</a>"
                          : "") +
             "</td><td class=\"num\">" +
             (g.photos > 0 ? "<a href=\"" + UrlPath(g.dir) + "photos.html\">" +
                                 std::to_string(g.photos) + "</a>"
                           : "") +
             "</td></tr>\n";
    }
    // extra goes after the table and before the footer, for example the section that
    // WarcFilesSection returns.
    p += "</table>\n" + extra;
    return p + PageFoot();
}

// The page sits in the group's folder, two levels below the site folder, hence the "../../" root
// passed to the header.
std::string GroupPage(const TGroupSummary& g) {
    std::string p = PageHead(g.name, "../../");
    p += "<h1>" + HtmlEscape(g.name) + "</h1>\n<p class=\"summary\">";
    if (g.messages > 0) {
        p += Count(g.messages, "message", "messages") + ", numbered " +
             std::to_string(g.firstNumber) + " to " + std::to_string(g.lastNumber);
        // Only firstDate is tested, because Summarize sets firstDate and lastDate together from
        // the first dated entry on.
        if (g.firstDate) p += ", from " + DateOnly(g.firstDate) + " to " + DateOnly(g.lastDate);
        if (g.purged > 0) p += "; " + Count(g.purged, "was", "were") + " deleted from the group";
        if (g.undated > 0) p += "; " + Count(g.undated, "shows", "show") + " no date";
        p += ".";
    } else {
        p += "No saved messages.";
    }
    if (g.conversations > 0)
        p += " <a href=\"conversations.html\">Conversations</a> (" +
             std::to_string(g.conversations) + "). <a class=\"mbox\" download href=\"" +
             UrlPath(GroupMboxName(g.name)) + "\">All messages as mbox</a>.";
    if (g.attachments > 0)
        p += " <a href=\"attachments.html\">Attachments</a> (" + std::to_string(g.attachments) +
             ").";
    if (g.files > 0)
        p += " <a href=\"files.html\">Files</a> (" + std::to_string(g.files) + ", " +
             SizeText(g.fileBytes) + ").";
    if (g.photos > 0)
        p += " <a href=\"photos.html\">Photos</a> (" + std::to_string(g.photos) + ", " +
             SizeText(g.photoBytes) + ").";
    p += "</p>\n";
    // One row per year. std::map keeps "YYYY-MM" keys in order, so a year's months are adjacent;
    // each row looks up all twelve months itself, so the year's later keys are skipped.
    if (!g.months.empty()) {
        p += "<h2>By month</h2>\n<table class=\"list months\" id=\"months\">\n<tr><th>Year</th>";
        for (const char* m : kMonthNames) p += "<th>" + std::string(m).substr(0, 3) + "</th>";
        p += "</tr>\n";
        std::string year;
        for (const auto& [key, count] : g.months) {
            // "unknown" gets no row; it sorts after every digit-led key and gets its own link
            // below the table.
            if (key == "unknown") continue;
            if (key.substr(0, 4) == year) continue;
            year = key.substr(0, 4);
            p += "<tr><td>" + year + "</td>";
            for (int m = 1; m <= 12; ++m) {
                char k[16];
                // Rebuilds the key in "YYYY-MM" form, such as "2004-03"; a month with no kept
                // messages shows a dot instead of a link.
                std::snprintf(k, sizeof k, "%s-%02d", year.c_str(), m);
                const auto it = g.months.find(k);
                if (it == g.months.end()) {
                    p += "<td class=\"empty\">&middot;</td>";
                } else {
                    p += "<td><a href=\"" + MonthPageName(k) + "\">" + std::to_string(it->second) +
                         "</a></td>";
                }
            }
            p += "</tr>\n";
        }
        p += "</table>\n";
        if (g.months.count("unknown") != 0)
            p += "<p><a href=\"" + MonthPageName("unknown") + "\">" +
                 Count(g.months.at("unknown"), "message", "messages") + " without a date</a></p>\n";
    }
    // One link per block range, labelled with the first and last numbers actually present in it.
    if (!g.blocks.empty()) {
        p += "<h2>By number</h2>\n<ul class=\"pages\" id=\"numbers\">\n";
        for (const auto& b : g.blocks) {
            p += "<li><a href=\"" + NumberPageName(b.block) + "\">" + std::to_string(b.first) +
                 "&ndash;" + std::to_string(b.last) + "</a></li>\n";
        }
        p += "</ul>\n";
    }
    return p + PageFoot();
}

// Each row links the number and the subject to the saved message file. The conversation link is
// added only when MessageInConversation returns a non-empty place.
std::string ListPage(const TGroupSummary& g, const std::string& title,
                     const std::vector<const TCatalogEntry*>& entries,
                     const TConversationIndex& conversations) {
    std::string p = PageHead(g.name + ": " + title, "../../");
    p += "<h1><a href=\"index.html\">" + HtmlEscape(g.name) + "</a>: " + HtmlEscape(title) +
         "</h1>\n<table class=\"list\" id=\"messages\">\n<tr><th "
         "class=\"num\">#</th><th>Subject</th>"
         "<th>Author</th><th>Date</th></tr>\n";
    // Three levels up from a page in groups/NAME/ is one level beyond the site folder, where
    // messagesRel starts.
    const std::string saved = "../../../" + UrlPath(g.messagesRel);
    // Appended piece by piece: a group's lists hold every message twice over.
    p.reserve(p.size() + entries.size() * 240);
    for (const TCatalogEntry* e : entries) {
        const std::string link = saved + UrlPath(e->file);
        p += "<tr><td class=\"num\"><a href=\"";
        p += link;
        p += "\">";
        p += std::to_string(e->number);
        p += "</a></td>";
        // A purged entry keeps its number link, but one cell spanning subject, author and date
        // replaces the rest of its row.
        if (e->purged) {
            p += "<td class=\"purged\" colspan=3>deleted from the group before it was "
                 "saved</td></tr>\n";
            continue;
        }
        p += "<td><a href=\"";
        p += link;
        p += "\">";
        p += e->subject ? IsolatedText(*e->subject) : Unknown("unknown subject");
        p += "</a>";
        if (const std::string place = MessageInConversation(conversations, e->number);
            !place.empty()) {
            p += " <a class=\"conv\" href=\"";
            p += place;
            p += "\">conversation</a>";
        }
        p += "</td><td>";
        p += e->author ? IsolatedText(*e->author) : Unknown("unknown");
        p += "</td><td class=\"date\">";
        // Falls back from the parsed date to the raw date text, escaped, and then to a marked
        // "unknown".
        p += e->date       ? e->date->ShortText()
             : e->dateText ? HtmlEscape(*e->dateText)
                           : Unknown("unknown");
        p += "</td></tr>\n";
    }
    p += "</table>\n";
    return p + PageFoot();
}

}  // namespace tessaly::archive
