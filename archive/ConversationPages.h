#pragma once
// The site's pages of conversations: per group a list of them (the newest first, paged), and a
// page per conversation with its messages as text, quoted text folded behind a toggle that
// needs no script.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/AttachmentPlaces.h"
#include "archive/Conversations.h"
#include "archive/MediaPages.h"
#include "archive/SitePages.h"

namespace tessaly::archive {

inline constexpr std::size_t kConversationsPerPage = 100;
// A long conversation is shown on pages of this many messages.
inline constexpr std::size_t kMessagesPerConversationPage = 100;

// Page `page` (from 0) of a conversation, in the group's site folder:
// "conversations/0000123.html", "conversations/0000123-2.html", ...
[[nodiscard]] std::string ConversationPageName(std::int64_t id, std::size_t page = 0);
// How many pages a conversation of `messages` messages has.
[[nodiscard]] std::size_t ConversationPageCount(std::size_t messages);
// A conversation's messages as an mbox file, in the group's site folder:
// "conversations/0000123.mbox".
[[nodiscard]] std::string ConversationMboxName(std::int64_t id);
// All the group's messages as an mbox file, in the group's site folder: "GROUP.mbox".
[[nodiscard]] std::string GroupMboxName(const std::string& group);
// Where a message is shown in its conversation, from the group's site folder
// ("conversations/0000123-2.html#m456"); empty when it is in none.
[[nodiscard]] std::string MessageInConversation(const TConversationIndex& index,
                                                std::int64_t number);
// The list's page `page` (from 0): "conversations.html", "conversations-2.html", ...
[[nodiscard]] std::string ConversationListName(std::size_t page);

// The text of a message as its conversation shows it (HTML): the service's sponsor blocks and
// its "Yahoo! Groups Links" footer left out, runs of quoted lines (">" before them) and what
// follows a "--- In group@..., someone wrote:" line folded in <details>.
[[nodiscard]] std::string MessageTextHtml(std::string_view body);

// Page `page` of the group's list of `conversations` (in the list's order).
[[nodiscard]] std::string ConversationListPage(const TGroupSummary& group,
                                               const std::vector<TConversation>& conversations,
                                               std::size_t page);

// A message as its conversation's page shows it.
struct TShownMessage {
    const TCatalogEntry* entry = nullptr;
    std::optional<std::string> body;  // nothing when its page could not be read again
    // The messages before and after it by number (0: none), and where their conversations
    // show them (MessageInConversation; empty: in none).
    std::int64_t previous = 0, next = 0;
    std::string previousPlace, nextPlace;
    std::vector<const TMediaFile*> attachments;  // its saved attachments
};

// The conversations started before and after one (by the number of their first message: a
// new message moves a conversation in the list, so its neighbours there would change the
// pages of conversations it has nothing to do with).
struct TConversationPlace {
    const TConversation* previous = nullptr;
    const TConversation* next = nullptr;
};

// Page `page` (from 0) of a conversation: `messages` are all of its messages, in its order.
[[nodiscard]] std::string ConversationPage(const TGroupSummary& group,
                                           const TConversation& conversation,
                                           const std::vector<TShownMessage>& messages,
                                           const TConversationPlace& place, std::size_t page = 0);

// The group's Attachments page: every saved attachment with its message and conversation, and
// those that could not be placed. `entries`: the group's, sorted by number.
[[nodiscard]] std::string AttachmentsPage(const TGroupSummary& group,
                                          const TAttachmentPlaces& places,
                                          const std::vector<TCatalogEntry>& entries,
                                          const TConversationIndex& conversations);

}  // namespace tessaly::archive
