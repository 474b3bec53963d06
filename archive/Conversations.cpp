/*
 * Groups catalog messages into conversations and indexes where each message sits in them.
 * ConversationSubject tidies a subject: it strips leading "[tag]"s and reply or forward prefixes
 * in any order and number, joins blank runs into one space, lowers ASCII letters and drops
 * trailing " (fwd)". GatherConversations walks the messages in the given order and joins each to
 * the conversation of the message it answers. Failing that, it joins the latest conversation with
 * the same tidied subject whose dates are within kConversationGap; otherwise it starts a new one.
 * TConversationIndex flattens the result into a number-sorted table for PlaceOf.
 */
#include "archive/Conversations.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tessaly::archive {
namespace {

// The prefixes mail programs put before the subject of an answer or a forwarded message, in
// the languages the service's members wrote in, lowered.
constexpr std::string_view kPrefixes[] = {"re",   "fw",  "fwd", "aw",  "sv",  "vs", "wg",
                                          "antw", "ref", "tr",  "rif", "odp", "r",  "enc"};
constexpr std::string_view kWideColon = "\xEF\xBC\x9A";  // U+FF1A, as East Asian mail writes ":"
// The longest "[group]" tag taken off.
constexpr std::size_t kMaxTag = 80;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// The length of the reply or forward prefix at the start of `s` ("Re:", "RE[2]:", "Re^3:",
// "Fwd :"), 0 when there is none.
std::size_t PrefixLength(std::string_view s) {
    // The prefix word is one to four ASCII letters; anything longer is not a prefix.
    std::size_t i = 0;
    while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) ++i;
    if (i == 0 || i > 4) return 0;
    std::string word;
    for (std::size_t k = 0; k < i; ++k) word.push_back(Lower(s[k]));
    if (std::find(std::begin(kPrefixes), std::end(kPrefixes), word) == std::end(kPrefixes))
        return 0;
    // A count of answers: "[2]", "(2)" or "^2".
    if (i < s.size() && (s[i] == '[' || s[i] == '(' || s[i] == '^')) {
        const char open = s[i];
        std::size_t k = i + 1;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        if (k == i + 1) return 0;
        if (open != '^') {
            if (k >= s.size() || s[k] != (open == '[' ? ']' : ')')) return 0;
            ++k;
        }
        i = k;
    }
    // Blanks may come before the colon, as in "Fwd :".
    i = SkipBlanks(s, i);
    if (i < s.size() && s[i] == ':') return i + 1;
    if (s.substr(i, kWideColon.size()) == kWideColon) return i + kWideColon.size();
    return 0;
}

}  // namespace

std::string ConversationSubject(std::string_view subject) {
    std::size_t i = 0;
    for (;;) {
        i = SkipBlanks(subject, i);
        const std::string_view rest = subject.substr(i);
        if (!rest.empty() && rest[0] == '[') {
            const std::size_t close = rest.find(']');
            // find gives npos when there is no "]", which is larger than kMaxTag, so an unclosed
            // bracket is not taken as a tag.
            if (close <= kMaxTag) {  // found, and not too far
                i += close + 1;
                continue;
            }
        }
        const std::size_t prefix = PrefixLength(rest);
        // The loop stops at the first thing that is neither a tag nor a prefix: "[Demo] Re: RE[2]:
        // Hi" tidies to "hi".
        if (prefix == 0) break;
        i += prefix;
    }
    std::string out;
    out.reserve(subject.size() - i);
    bool blank = false;
    for (; i < subject.size(); ++i) {
        if (IsBlank(subject[i])) {
            blank = true;
            continue;
        }
        // Leading blanks are dropped because out is still empty, and trailing ones are never
        // written.
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(Lower(subject[i]));
    }
    // "Hello (fwd)", as some mail programs forward.
    constexpr std::string_view kFwd = " (fwd)";
    while (out.size() > kFwd.size() && out.ends_with(kFwd)) out.resize(out.size() - kFwd.size());
    return out;
}

std::vector<TConversation> GatherConversations(const std::vector<TConversationMessage>& messages) {
    std::vector<TConversation> all;
    std::unordered_map<std::int64_t, std::size_t> ofNumber;        // number -> conversation
    std::unordered_map<std::string, std::size_t> latestOfSubject;  // tidied subject -> the same
    std::vector<std::int64_t> lastSeconds;  // each conversation's latest date, by index
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    for (const TConversationMessage& m : messages) {
        const TCatalogEntry& e = *m.entry;
        // Purged entries are in no conversation.
        if (e.purged) continue;
        const std::int64_t seconds = e.date ? e.date->WallSeconds() : kNone;
        // An empty key (no subject, or one that was only prefixes) never joins by subject.
        const std::string key = ConversationSubject(e.subject.value_or(""));
        std::optional<std::size_t> into;
        // The answered message must come earlier in `messages`, so the order of the input decides
        // the joins.
        if (m.replyTo) {
            const auto it = ofNumber.find(*m.replyTo);
            if (it != ofNumber.end()) into = it->second;
        }
        if (!into && !key.empty()) {
            const auto it = latestOfSubject.find(key);
            if (it != latestOfSubject.end()) {
                // A conversation last dated at 1000 takes a message dated 1000 ± kConversationGap.
                // An unknown date on either side joins without the check.
                const std::int64_t last = lastSeconds[it->second];
                // The gap is measured to the conversation's latest date either way, as pages
                // saved out of order (or dates set wrong) may go back in time.
                if (seconds == kNone || last == kNone ||
                    (seconds - last <= kConversationGap && last - seconds <= kConversationGap))
                    into = it->second;
            }
        }
        // A new conversation takes its first message's number as its id.
        if (!into) {
            into = all.size();
            TConversation c;
            c.id = e.number;
            c.subject = e.subject.value_or("");
            all.push_back(std::move(c));
            lastSeconds.push_back(kNone);
        }
        TConversation& c = all[*into];
        c.numbers.push_back(e.number);
        // The last number added in walk order; used to break ties in the sort.
        c.lastNumber = e.number;
        if (e.author && std::find(c.people.begin(), c.people.end(), *e.author) == c.people.end())
            c.people.push_back(*e.author);
        if (e.date) {
            // With ">=", a later message at the same time becomes `last`.
            if (!c.first || seconds < c.first->WallSeconds()) c.first = e.date;
            if (!c.last || seconds >= c.last->WallSeconds()) c.last = e.date;
            lastSeconds[*into] = std::max(lastSeconds[*into], seconds);
        }
        ofNumber[e.number] = *into;
        // The key moves to the conversation that used it most recently, so after a gap a new
        // thread under the same subject collects the later messages.
        if (!key.empty()) latestOfSubject[key] = *into;
    }
    // Newest last date first; undated conversations (kNone) sort last, and ties go to the higher
    // last number.
    std::sort(all.begin(), all.end(), [](const TConversation& a, const TConversation& b) {
        const std::int64_t sa = a.last ? a.last->WallSeconds() : kNone;
        const std::int64_t sb = b.last ? b.last->WallSeconds() : kNone;
        if (sa != sb) return sa > sb;
        return a.lastNumber > b.lastNumber;
    });
    return all;
}

// Each row records the message's conversation id and its position within it, which gives the page
// it is shown on.
TConversationIndex::TConversationIndex(const std::vector<TConversation>& conversations) {
    for (const TConversation& c : conversations)
        for (std::size_t k = 0; k < c.numbers.size(); ++k)
            byNumber_.push_back({c.numbers[k], {c.id, k}});
    std::sort(byNumber_.begin(), byNumber_.end(),
              [](const TRow& a, const TRow& b) { return a.number < b.number; });
}

// Binary search over the sorted rows. A number not found gives the default place with conversation
// 0.
TMessagePlace TConversationIndex::PlaceOf(std::int64_t number) const {
    const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), number,
                                     [](const TRow& r, std::int64_t n) { return r.number < n; });
    return it != byNumber_.end() && it->number == number ? it->place : TMessagePlace{};
}

}  // namespace tessaly::archive
