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

// A conversation's page, in the group's site folder: "conversations/0000123.html".
[[nodiscard]] std::string ConversationPageName(std::int64_t id);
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
    // The messages before and after it by number, and their conversations (0: none).
    std::int64_t previous = 0, previousConversation = 0;
    std::int64_t next = 0, nextConversation = 0;
    std::vector<const TMediaFile*> attachments;  // its saved attachments
};

// The conversations started before and after one (by the number of their first message: a
// new message moves a conversation in the list, so its neighbours there would change the
// pages of conversations it has nothing to do with).
struct TConversationPlace {
    const TConversation* previous = nullptr;
    const TConversation* next = nullptr;
};

[[nodiscard]] std::string ConversationPage(const TGroupSummary& group,
                                           const TConversation& conversation,
                                           const std::vector<TShownMessage>& messages,
                                           const TConversationPlace& place);

// The group's Attachments page: every saved attachment with its message and conversation, and
// those that could not be placed. `entries`: the group's, sorted by number.
[[nodiscard]] std::string AttachmentsPage(const TGroupSummary& group,
                                          const TAttachmentPlaces& places,
                                          const std::vector<TCatalogEntry>& entries,
                                          const TConversationIndex& conversations);

}  // namespace tessaly::archive
