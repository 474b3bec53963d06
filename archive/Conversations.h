#pragma once
// A group's messages gathered into conversations. A message that names the message it answers
// joins that message's conversation; any other joins the latest conversation of the same
// subject, the subject taken without its reply and forward prefixes ("Re:", "RE[2]:", "Fwd:",
// "AW:", "SV:", ...), its "[group]" tags, letter case and runs of blanks, as long as it was
// written within kConversationGap of that conversation's last message. A message without a date
// joins the latest conversation of its subject; one whose subject is empty once tidied starts
// a conversation of its own. A conversation is named by the number of its first message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/MessageCatalog.h"

namespace tessaly::archive {

// The longest time between two neighbouring messages of one conversation found by subject.
inline constexpr std::int64_t kConversationGap = 30LL * 24 * 3600;

// The subject as conversations compare it: "Re: [DemoGroup] Fwd:  Hello  World" gives
// "hello world". ASCII letters are lowered; other letters are compared as written.
[[nodiscard]] std::string ConversationSubject(std::string_view subject);

struct TConversationMessage {
    const TCatalogEntry* entry = nullptr;
    std::optional<std::int64_t> replyTo;  // the number of the message it answers, when known
};

struct TConversation {
    std::int64_t id = 0;                      // the number of its first message
    std::vector<std::int64_t> numbers;        // its messages, by number
    std::string subject;                      // as its first message shows it
    std::vector<std::string> people;          // its authors, in the order they first wrote
    std::optional<TMessageDate> first, last;  // its earliest and latest date
    std::int64_t lastNumber = 0;
};

// The conversations of `messages` (sorted by number; deleted messages are left out), the one
// with the newest message first (by date; among those without a date, by number).
[[nodiscard]] std::vector<TConversation> GatherConversations(
    const std::vector<TConversationMessage>& messages);

// Where a message stands: the id of its conversation (0: in none) and its place there (from 0).
struct TMessagePlace {
    std::int64_t conversation = 0;
    std::size_t position = 0;
};

// Which conversation holds which message: the numbers of a group and the id of each one's
// conversation, sorted by number.
class TConversationIndex {
public:
    TConversationIndex() = default;
    explicit TConversationIndex(const std::vector<TConversation>& conversations);
    // The id of the conversation of message `number`, or 0 when it is in none.
    [[nodiscard]] std::int64_t Of(std::int64_t number) const {
        return PlaceOf(number).conversation;
    }
    [[nodiscard]] TMessagePlace PlaceOf(std::int64_t number) const;

private:
    struct TRow {
        std::int64_t number = 0;
        TMessagePlace place;
    };
    std::vector<TRow> byNumber_;
};

}  // namespace tessaly::archive
