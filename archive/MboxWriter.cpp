/*
 * Turns a group's saved message pages into one mbox file. WriteGroupMbox finds the group's folder
 * and reads every page once to gather conversations and place attachments. It then reads each page
 * again and passes MboxMessage's text to a writer that is committed only at the end. MboxMessage
 * builds the headers from Sender, MessageId and ConversationReferences. The body is either 8-bit
 * text with mboxrd quoting or, when there are attachments, a multipart/mixed body made with
 * QuotedPrintable, Base64Lines and MimeParameter. HeaderText encodes any non-ASCII header value as
 * UTF-8 encoded words.
 */
#include "archive/MboxWriter.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "archive/ArchiveLayout.h"
#include "archive/AttachmentPlaces.h"
#include "archive/Conversations.h"
#include "archive/MessageCatalog.h"
#include "archive/SavedPages.h"
#include "platform/CompleteFile.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/TextUtils.h"

namespace tessaly::archive {
namespace {

namespace fs = std::filesystem;

// Where a From header has no usable address: a name under a domain that cannot exist.
constexpr const char* kNoAddress = "unknown@unknown.invalid";

// True only when every byte is printable ASCII, 0x20 to 0x7E. A tab, a line end or any byte of a
// multi-byte UTF-8 character makes it false, so every caller then takes its encoded way.
bool IsPlainAscii(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) return false;
    }
    return true;
}

// Standard base64 with padding and no line breaks. Each full group of three bytes gives four
// characters; a tail of one byte gives two characters and "==", a tail of two gives three and "=".
// "Man" gives "TWFu", "Ma" gives "TWE=", "M" gives "TQ==", and empty input gives an empty string.
std::string Base64(std::string_view bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // i + 2 < size keeps every read inside the input; the loop leaves i at the start of a tail of
    // 0, 1 or 2 bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                                std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                                std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                kAlphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                                std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// An address a mail program takes: dot-atoms on both sides of one "@".
bool IsAddress(std::string_view text) {
    // Exactly one "@": text with none or with a second one is rejected.
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    auto dotAtom = [](std::string_view part) {
        if (part.empty() || part.front() == '.' || part.back() == '.') return false;
        char previous = 0;
        for (char c : part) {
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) != std::string_view::npos;
            if (!ok || (c == '.' && previous == '.')) return false;
            previous = c;
        }
        return true;
    };
    return dotAtom(text.substr(0, at)) && dotAtom(text.substr(at + 1));
}

// Non-ASCII names become encoded words, left unquoted. Plain ones become a quoted string with each
// quote and backslash escaped, so Al "Bo" gives "Al \"Bo\"".
std::string DisplayName(const std::string& name) {
    if (!IsPlainAscii(name)) return HeaderText(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// The From header's value and the envelope's address, from the author as the page shows it
// ("Alice Walker <ali...@example.com>"; the service hid part of most addresses).
std::pair<std::string, std::string> Sender(const std::optional<std::string>& author) {
    // Without an author, the header uses the kUnknownPart name, and both the header and the
    // envelope use kNoAddress.
    if (!author) return {DisplayName(kUnknownPart) + " <" + kNoAddress + ">", kNoAddress};
    std::string name = *author, address;
    const std::size_t open = author->rfind('<');
    if (open != std::string::npos && author->back() == '>') {
        address = author->substr(open + 1, author->size() - open - 2);
        name = Trim(author->substr(0, open));
    } else if (IsAddress(*author)) {
        address = *author;
        name.clear();
    }
    // A bare address gets no name and no quotes; a named one gets "Name" <address>.
    if (IsAddress(address))
        return {(name.empty() ? "" : DisplayName(name) + " ") + "<" + address + ">", address};
    // Keep the hidden address in the name, where a reader still sees it.
    const std::string shown = address.empty() ? name : name + " (" + address + ")";
    return {DisplayName(shown) + " <" + kNoAddress + ">", kNoAddress};
}

// Keeps ASCII letters, digits, "-" and "_", lowered through LowCase, and turns every other byte
// into "-". "My.Group" gives "my-group", and an empty group gives "group", so the middle of the id
// is never empty.
std::string IdPart(const std::string& group) {
    std::string out;
    for (char c : group) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        out.push_back(ok ? LowCase(c) : '-');
    }
    return out.empty() ? "group" : out;
}

std::string MessageId(const std::string& group, std::int64_t number) {
    return "<" + std::to_string(number) + "." + IdPart(group) + "@archive.tessaly.invalid>";
}

// The longest line of base64 and quoted-printable text (RFC 2045).
constexpr std::size_t kMimeLine = 76;
// The most messages References names: the conversation's first and those just before (a
// long conversation would otherwise give each message a header of all before it).
constexpr std::size_t kMaxReferences = 20;

// `text` (lines ended by "\n") as quoted-printable: a line starting "From " gets its "F"
// encoded, so the file needs no quoting of it.
std::string QuotedPrintable(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    std::size_t start = 0;
    // Works line by line. Each output line ends with "\n", the last one too when the input has no
    // final line end, and an input ending in "\n" gets no extra empty line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        std::size_t width = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto u = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // Blanks as they are but at a line's end; printable characters but "=", and the
            // first of a line that starts "From " or "." (which some programs take for ends).
            const bool blank = u == ' ' || u == '\t';
            const bool printable = u > 32 && u < 127 && u != '=' &&
                                   !(i == 0 && (line.starts_with("From ") || u == '.'));
            std::string piece;
            if ((blank && !last) || printable) {
                piece.push_back(static_cast<char>(u));
            } else {
                // Everything else becomes "=" and two upper-case hex digits: "a=b" gives "a=3Db",
                // the trailing blank of "x " gives "x=20", a "\r" gives "=0D", and "From here"
                // gives "=46rom here".
                piece = {'=', kHex[u >> 4], kHex[u & 15]};
            }
            // A soft break "=" ends the line before a piece would pass 75 characters, so no line
            // passes kMimeLine with its "=" included. An encoded triple is never split across
            // lines.
            if (width + piece.size() > kMimeLine - 1) {
                out += "=\n";
                width = 0;
            }
            out += piece;
            width += piece.size();
        }
        // The hard line end of the source line; any soft breaks within it were written above.
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

// Base64 of the whole input, cut into lines of kMimeLine characters that each end with "\n". 100
// input bytes give 136 characters: a line of 76 and one of 60. Empty input gives an empty string.
std::string Base64Lines(std::string_view bytes) {
    const std::string all = Base64(bytes);
    std::string out;
    out.reserve(all.size() + all.size() / kMimeLine + 1);
    for (std::size_t i = 0; i < all.size(); i += kMimeLine) {
        out.append(all, i, kMimeLine);
        out.push_back('\n');
    }
    return out;
}

// A parameter of a MIME header: name="value" when plain ASCII, else name*=UTF-8''value
// (RFC 2231) with every byte but letters, digits and a few marks percent-encoded.
std::string MimeParameter(const std::string& name, const std::string& value) {
    // A value of printable ASCII only is quoted, with its quotes and backslashes escaped; a tab or
    // any non-ASCII byte sends it to the RFC 2231 form.
    if (IsPlainAscii(value)) {
        std::string out = name + "=\"";
        for (const char c : value) {
            if (c == '"' || c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        return out + "\"";
    }
    static const char* kHex = "0123456789ABCDEF";
    std::string out = name + "*=UTF-8''";
    // Each byte is handled on its own, so a multi-byte character becomes several escapes:
    // "résumé.pdf" gives filename*=UTF-8''r%C3%A9sum%C3%A9.pdf.
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out += {'%', kHex[u >> 4], kHex[u & 15]};
        }
    }
    return out;
}

// The content type of an attachment by its name's ending; any other is plain bytes.
std::string ContentTypeOf(const std::string& name) {
    // Only the text after the last dot counts, lowered. "Photo.JPG" gives image/jpeg, while
    // "notes.tar.gz" and a name without a dot give application/octet-stream.
    const std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext) c = LowCase(c);
    static const std::pair<const char*, const char*> kTypes[] = {
        {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},     {"png", "image/png"},
        {"gif", "image/gif"},      {"pdf", "application/pdf"}, {"txt", "text/plain"},
        {"zip", "application/zip"}};
    for (const auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

}  // namespace

std::string HeaderText(const std::string& text) {
    if (IsPlainAscii(text)) return text;
    // Encoded words of at most 45 bytes (60 in base64, 72 with their frame), cut between
    // characters, on folded lines.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The cut backs up while the byte at it is a UTF-8 continuation byte (10xxxxxx), so each
        // word starts on a character's first byte and decodes on its own.
        std::size_t end = std::min(text.size(), i + 45);
        while (end < text.size() && end > i &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        // Each further word goes on a folded line, a line end followed by a blank. Readers join
        // these back without the blank, since blanks between encoded words are dropped.
        if (!out.empty()) out += "\n ";
        out += "=?UTF-8?B?" + Base64(std::string_view(text).substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Gives none for the first message or for an `at` outside the conversation. Otherwise it gives the
// first message, then at most kMaxReferences - 1 messages just before `at`, in order. With at = 5
// it gives numbers[0] to numbers[4]; with at = 25 it gives numbers[0], then numbers[6] to
// numbers[24], 20 in all.
std::vector<std::int64_t> ConversationReferences(const TConversation& c, std::size_t at) {
    std::vector<std::int64_t> references;
    if (at == 0 || at >= c.numbers.size()) return references;
    references.push_back(c.numbers.front());
    for (std::size_t k = at > kMaxReferences ? at - kMaxReferences + 1 : 1; k < at; ++k)
        references.push_back(c.numbers[k]);
    return references;
}

std::string MboxMessage(const std::string& group, std::int64_t number, const TSavedMessage& m,
                        const TMboxExtras& extras) {
    const auto [from, envelope] = Sender(m.author);
    // The mbox separator line needs a date, so a message without one gets the epoch in the same
    // envelope form; the Date header is simply left out.
    std::string out = "From " + envelope + " " +
                      (m.date ? m.date->EnvelopeText() : std::string("Thu Jan  1 00:00:00 1970")) +
                      "\n";
    out += "From: " + from + "\n";
    if (m.date) out += "Date: " + m.date->MailText() + "\n";
    out += "Subject: " + HeaderText(m.subject.value_or("")) + "\n";
    out += "Message-ID: " + MessageId(group, number) + "\n";
    if (!extras.references.empty()) {
        // In-Reply-To names the last reference, the message just before this one; References lists
        // all of them oldest first, folded one per line.
        out += "In-Reply-To: " + MessageId(group, extras.references.back()) + "\nReferences:";
        for (std::size_t i = 0; i < extras.references.size(); ++i)
            out += (i > 0 ? "\n " : " ") + MessageId(group, extras.references[i]);
        out += "\n";
    }
    out += "X-Tessaly-Group: " + HeaderText(group) +
           "\nX-Tessaly-Number: " + std::to_string(number) + "\n";
    // A message without a body is written with an empty text.
    const std::string body = m.body.value_or("");
    if (!extras.attachments.empty()) {
        // "=_" can be in neither quoted-printable nor base64 text.
        const std::string boundary = "=_tessaly_" + std::to_string(number);
        // The preamble line is for programs that do not read MIME. QuotedPrintable encodes the
        // start of any "From " line, and base64 lines have no blanks, so this branch needs no
        // mboxrd quoting.
        out += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + boundary +
               "\"\n\nA message with its attachments, in MIME.\n\n--" + boundary +
               "\nContent-Type: text/plain; charset=UTF-8\n"
               "Content-Transfer-Encoding: quoted-printable\n\n" +
               QuotedPrintable(body);
        // The line end before a delimiter belongs to the delimiter (RFC 2046): each part's own
        // last line end needs one more.
        for (const TMboxAttachment& a : extras.attachments) {
            out += "\n--" + boundary + "\nContent-Type: " + ContentTypeOf(a.name) + "; " +
                   MimeParameter("name", a.name) +
                   "\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; " +
                   MimeParameter("filename", a.name) + "\n\n" + Base64Lines(a.bytes);
        }
        // The closing delimiter, then the empty line that ends the message in the mbox file.
        out += "\n--" + boundary + "--\n\n";
        return out;
    }
    // Without attachments the text goes as 8-bit UTF-8 with mboxrd quoting, below.
    out +=
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n\n";
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        const std::string_view line(body.data() + start, end - start);
        std::size_t k = 0;
        while (k < line.size() && line[k] == '>') ++k;
        if (line.substr(k).starts_with("From ")) out.push_back('>');
        out.append(line);
        out.push_back('\n');
        start = end + 1;
    }
    // The empty line between messages. A body "a\n" gives "a\n\n", and a body "a" gives the same,
    // since each line already got its end above.
    out.push_back('\n');
    return out;
}

TMboxResult WriteGroupMbox(const std::string& outputFolder, const std::string& group,
                           const std::string& file,
                           const std::function<void(const TSiteProgress&)>& progress) {
    TMboxResult result;
    const std::string out = IncludeTrailingDelimiter(outputFolder);
    std::error_code ec;
    // A missing output folder is reported as a usage error, not a failure.
    if (!fs::is_directory(out, ec)) {
        result.usage = true;
        result.failure = "there is no folder " + out;
        return result;
    }
    const TArchiveGroup* found = nullptr;
    const std::vector<TArchiveGroup> groups = FindArchiveGroups(out);
    // An exact name wins. Only when none matches does the second pass take the first name that
    // matches by SameText.
    for (const auto& g : groups) {
        if (g.name == group) found = &g;
    }
    for (const auto& g : groups) {
        if (found == nullptr && SameText(g.name, group)) found = &g;
    }
    // A group that is not found, or has no messages folder, is a usage error.
    if (found == nullptr || found->messages.empty()) {
        result.usage = true;
        result.failure = "no saved messages of the group \"" + group + "\" in " + out;
        return result;
    }
    result.group = found->name;
    const fs::path target = fs::absolute(file, ec).lexically_normal();
    const std::string messages = fs::path(found->messages).lexically_normal().string();
    // The target is refused when its normalised absolute path starts with the messages folder's
    // path, so the export never lands among the pages it reads.
    if (target.string().starts_with(messages)) {
        result.usage = true;
        result.failure = "the mbox file would go among the saved pages; choose another place";
        return result;
    }
    // Pages are read twice: first only for their conversation data, then in full for writing.
    std::vector<TSavedPageFile> pages = ListSavedPages(found->messages, false);
    try {
        // What the conversations need of every message, first; the texts are read after.
        std::vector<TCatalogEntry> entries;
        {
            const TPageFolder folder(found->messages);
            std::string buffer;
            for (TSavedPageFile& p : pages) {
                const auto page = folder.Read(p, buffer);
                if (!page) continue;
                // TBodyUse::Words reads only what the catalog entry needs; the number comes from
                // the page's file, not from its text.
                TCatalogEntry e = EntryOf(ReadSavedMessage(*page, TBodyUse::Words));
                e.number = p.number;
                entries.push_back(std::move(e));
            }
        }
        // Holds pointers into entries, which must not change until GatherConversations has
        // finished. No reply numbers are given, so conversations come only from subjects and
        // dates.
        std::vector<TConversationMessage> threadInput;
        for (const TCatalogEntry& e : entries) threadInput.push_back({&e, std::nullopt});
        const std::vector<TConversation> conversations = GatherConversations(threadInput);
        // Each message's conversation and its place in it.
        std::map<std::int64_t, std::pair<const TConversation*, std::size_t>> placeOf;
        std::vector<std::int64_t> numbers;
        // placeOf points into conversations, which stays unchanged through the writing loop.
        for (const TConversation& c : conversations) {
            for (std::size_t i = 0; i < c.numbers.size(); ++i) {
                numbers.push_back(c.numbers[i]);
                placeOf[c.numbers[i]] = {&c, i};
            }
        }
        // The numbers of all messages in conversations, ascending, as PlaceAttachments receives
        // them.
        std::sort(numbers.begin(), numbers.end());
        const TMediaFolder attachments = ScanMedia(found->attachments);
        const TAttachmentPlaces places =
            PlaceAttachments(attachments, RecordedAttachments(found->name), numbers);
        // When the parent folder cannot be made, the export ends as a failure carrying the
        // system's errno.
        if (target.has_parent_path() && !ForceDirectories(target.parent_path().string()))
            throw EFileError("cannot create the folder", target.parent_path().string(), errno);
        TCompleteFileWriter writer(target.string());
        const TPageFolder folder(found->messages);
        std::int64_t done = 0;
        const auto total = static_cast<std::int64_t>(pages.size());
        for (TSavedPageFile& p : pages) {
            ++done;
            // Reports progress every 100 pages and at the last one, so a group of 250 pages
            // reports at 100, 200 and 250.
            if (progress && (done % 100 == 0 || done == total))
                progress(TSiteProgress{"Writing the messages of " + found->name, done, total});
            const auto page = folder.Read(p);
            // An unreadable or deleted page is counted and left out, and the export goes on.
            if (!page) {
                ++result.unreadable;
                continue;
            }
            const TSavedMessage m = ReadSavedMessage(*page);
            if (m.purged) {
                ++result.purged;
                continue;
            }
            TMboxExtras extras;
            // The conversation's first message and those just before this one.
            if (const auto it = placeOf.find(p.number);
                it != placeOf.end() && it->second.second > 0) {
                const auto& [c, at] = it->second;
                extras.references = ConversationReferences(*c, at);
            }
            if (const auto it = places.ofMessage.find(p.number); it != places.ofMessage.end()) {
                for (const TMediaFile* f : it->second) {
                    std::optional<std::string> bytes;
                    // An attachment that cannot be read is counted and dropped; its message is
                    // still written with the other attachments.
                    try {
                        bytes = ReadWholeFile(found->attachments + f->rel);
                    } catch (const EFileError&) {
                        bytes.reset();
                    }
                    if (!bytes) {
                        ++result.unreadableAttachments;
                        continue;
                    }
                    extras.attachments.push_back({f->name, std::move(*bytes)});
                    ++result.attachments;
                }
            }
            writer.Write(MboxMessage(found->name, p.number, m, extras));
            ++result.messages;
        }
        // Commit is reached only after every page. An EFileError anywhere before it skips the
        // commit and returns the failure with ok false.
        writer.Commit();
    } catch (const EFileError& e) {
        result.failure = e.what();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tessaly::archive
