/*
 * Builds a browsable site of HTML pages, search scripts, thumbnails and mbox files from the saved
 * message pages in an output folder, and on later runs only redoes what changed. BuildArchiveSite
 * makes the folder's path absolute and runs one TBuild. TBuild first plans every group, so the
 * progress has a total: it finds which blocks of numbered pages differ from the cached catalog,
 * and which thumbnails are stale. It then builds the groups one by one: it reads the dirty blocks
 * on two threads and writes search pieces, number and month lists, media pages, conversation pages
 * and mbox files. Page texts read along the way are held in a spill file until the conversations
 * use them. Last come the shared files, and the folders of groups that are gone are removed.
 */
#include "archive/SiteBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "archive/ArchiveLayout.h"
#include "archive/AttachmentPlaces.h"
#include "archive/ConversationPages.h"
#include "archive/Conversations.h"
#include "archive/MboxWriter.h"
#include "archive/MediaPages.h"
#include "archive/MessageCatalog.h"
#include "archive/SavedPages.h"
#include "archive/SearchBlock.h"
#include "archive/SiteAssets.h"
#include "archive/SiteFiles.h"
#include "archive/SitePages.h"
#include "archive/SiteText.h"
#include "archive/Thumbnails.h"
#include "archive/WarcList.h"
#include "platform/CompleteFile.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/MessageReader.h"
#include "text/TextUtils.h"

namespace tessaly::archive {
namespace {

namespace fs = std::filesystem;

// What one group needs done, found before any work so the progress has its total.
struct TGroupPlan {
    TArchiveGroup group;
    std::vector<TCatalogEntry> cached;   // from the last build, by number
    std::vector<TSavedPageFile> pages;   // on disk now, by number
    std::set<std::int64_t> dirtyBlocks;  // blocks whose pages must be read again
    // How many saved pages lie in dirty blocks. Every page of such a block is counted, not only
    // the changed ones, because a block is always read whole.
    std::int64_t pagesToRead = 0;
    TMediaFolder files, photos, attachments;
    // The pictures whose thumbnail the cache reports as stale; added to the progress total along
    // with pagesToRead.
    std::int64_t picturesToMake = 0;
};

// The texts of the pages a build reads, kept aside in a file of the site's cache (removed as
// soon as it is opened, so nothing is left of it) until the conversations they belong to are
// written: a build reads each page once, and holds no more than a block's texts in memory.
class TBodySpill {
public:
    // Mode 0600 limits the file to its owner, and O_CLOEXEC keeps the descriptor out of child
    // processes. Failing to open throws, so a TBodySpill always holds an open descriptor.
    explicit TBodySpill(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) throw EFileError("cannot create", path, errno);
        ::unlink(path.c_str());
    }
    ~TBodySpill() { ::close(fd_); }
    TBodySpill(const TBodySpill&) = delete;
    TBodySpill& operator=(const TBodySpill&) = delete;

    // Appends the text at end_ with pwrite, looping over short writes and retrying EINTR; a
    // zero-byte write or an error throws. For example, adding 5 bytes and then 3 records {0,5} and
    // {5,3} and leaves end_ at 8. Adding a number a second time points where_ at the new bytes,
    // and the old ones stay unused in the file.
    void Add(std::int64_t number, std::string_view text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done,
                                       static_cast<off_t>(end_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EFileError("cannot write the texts read", "", errno);
            done += static_cast<std::size_t>(n);
        }
        where_[number] = {end_, text.size()};
        end_ += text.size();
    }
    [[nodiscard]] bool Has(std::int64_t number) const { return where_.count(number) != 0; }
    // Reads back the recorded span with pread, retrying EINTR. An unknown number, or a read that
    // ends early or fails, gives nullopt. An empty text gives an empty string.
    [[nodiscard]] std::optional<std::string> Get(std::int64_t number) const {
        const auto it = where_.find(number);
        if (it == where_.end()) return std::nullopt;
        std::string text(it->second.second, '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pread(fd_, text.data() + done, text.size() - done,
                                      static_cast<off_t>(it->second.first + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return text;
    }

private:
    int fd_ = -1;
    std::uint64_t end_ = 0;
    // Number to (offset in the file, length in bytes).
    std::unordered_map<std::int64_t, std::pair<std::uint64_t, std::size_t>> where_;
};

// What the last build wrote of a group's conversations: each message's conversation (the lists
// link to it) and a digest of what each conversation's page was made from.
struct TConversationCache {
    // Set only when the header matched and every line parsed; otherwise the cache counts as
    // absent.
    bool found = false;
    std::unordered_map<std::int64_t, std::string> placeOf;  // MessageInConversation's
    std::unordered_map<std::int64_t, std::string> digestOf;
    std::string attachments;  // a digest of where each saved attachment was placed
};

// Bump when the conversation pages change, so every one is made again.
constexpr const char* kConversationHeader = "tessaly-conversations 3";

// Parses the file written at the end of ConversationPages. Its first line is the header, then
// "+digest" for the attachment placing, "=id digest" for a conversation, and "number place" for a
// message. For example "=12 ab3" gives digestOf[12] = "ab3". An unreadable file or a wrong header
// gives an empty cache. Any malformed line, or a number stoll rejects, discards everything read so
// far.
TConversationCache LoadConversationCache(const std::string& path) {
    TConversationCache cache;
    std::optional<std::string> text;
    try {
        text = ReadWholeFile(path);
    } catch (const EFileError&) {
        return cache;  // made anew, as when there is none
    }
    // A nullopt from ReadWholeFile is treated like a missing file. The header check also makes a
    // cache of another header version count as absent.
    if (!text || !text->starts_with(std::string(kConversationHeader) + "\n")) return cache;
    for (const std::string& line :
         SplitAll(text->substr(std::string(kConversationHeader).size() + 1), '\n')) {
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        // Only the "+" line may lack a space; any other line without one makes the whole file
        // invalid.
        if (space == std::string::npos && line[0] != '+') return {};
        try {
            if (line[0] == '+') {
                cache.attachments = line.substr(1);
            } else if (line[0] == '=') {
                cache.digestOf[std::stoll(line.substr(1, space - 1))] = line.substr(space + 1);
            } else {
                cache.placeOf[std::stoll(line.substr(0, space))] = line.substr(space + 1);
            }
        } catch (const std::exception&) {
            return {};
        }
    }
    cache.found = true;
    return cache;
}

class TBuild {
public:
    // out must end with a path delimiter, as BuildArchiveSite ensures, because site_ is made by
    // plain concatenation. options_ is kept as a reference, so the options must outlive the build.
    TBuild(std::string out, const TSiteOptions& options)
        : out_(std::move(out)), site_(out_ + kSiteFolder + "/"), files_(site_), options_(options) {}

    // Both usage checks run before anything is written. The second refuses to write into an
    // existing site folder that lacks the marker file. Any EFileError from planning or building
    // ends the run with that message and ok left false.
    TSiteResult Run() {
        TSiteResult result;
        result.topPage = site_ + "index.html";
        std::error_code ec;
        if (!fs::is_directory(out_, ec)) {
            result.usage = true;
            result.failure = "there is no folder " + out_;
            return result;
        }
        if (fs::exists(site_, ec) && !fs::exists(site_ + kSiteMarker, ec)) {
            result.usage = true;
            result.failure = site_ + " holds something this program did not write (no " +
                             kSiteMarker + " in it); it was left alone";
            return result;
        }
        try {
            Plan();
            if (!ForceDirectories(site_))
                throw EFileError("cannot create the folder", site_, errno);
            // Written before any group, so a later run still recognises the folder as its own even
            // if this one fails partway.
            files_.Write(kSiteMarker, "A site made by Tessaly from the saved pages beside it.\n");
            std::vector<TGroupSummary> summaries;
            for (TGroupPlan& plan : plans_) {
                // BuildGroup returns an empty summary when it stops midway; that summary is pushed
                // here, but WriteCommon is then skipped.
                summaries.push_back(BuildGroup(plan, result));
                if (Stopped()) {
                    result.stopped = true;
                    break;
                }
            }
            // After a stop, the shared files and the removal of gone groups are skipped, so groups
            // the run never reached keep their folders.
            if (!result.stopped) {
                WriteCommon(summaries);
                RemoveGoneGroups();
            }
        } catch (const EFileError& e) {
            result.failure = e.what();
            return result;
        }
        Report("Done", done_);
        result.ok = !result.stopped;
        result.groups = static_cast<int>(plans_.size());
        // The groups' mbox files are written through TCompleteFileWriter, not files_, so they are
        // counted separately.
        result.filesWritten = files_.Written() + mboxWritten_;
        result.filesRemoved = files_.Removed();
        return result;
    }

private:
    // A null stop pointer means the build cannot be stopped.
    bool Stopped() const { return options_.stop != nullptr && options_.stop->load(); }

    // Always records done_, but throttles the callback. A call is skipped when the step is the
    // same as the last one, done has moved less than a thousandth of the total, and done is not
    // the total. With a total of 50000 the callback runs at 0, 50, 100 and so on, and at 50000. A
    // new step is always reported.
    void Report(const std::string& step, std::int64_t done) {
        done_ = done;
        if (!options_.progress) return;
        const std::int64_t every = std::max<std::int64_t>(1, total_ / 1000);
        if (step == lastStep_ && done < reported_ + every && done != total_) return;
        lastStep_ = step;
        reported_ = done;
        options_.progress(TSiteProgress{step, done, total_});
    }

    // Relative to site_, as files_ expects; Plan and BuildGroup prefix site_ themselves when they
    // read or save the catalog directly.
    static std::string CacheName(const std::string& group) {
        return ".cache/" + group + ".catalog";
    }
    // A block's pieces of the group's word shards, kept until the shards are made again.
    static std::string IndexPieces(const std::string& group, std::int64_t block) {
        return ".cache/" + group + "/" + std::to_string(block) + ".words";
    }

    // For each group found, compares the saved pages on disk with the cached catalog and marks the
    // blocks to read again. It also counts the stale thumbnails, and adds both counts to total_
    // before any building starts.
    void Plan() {
        Report("Looking at the saved pages", 0);
        for (TArchiveGroup& g : FindArchiveGroups(out_)) {
            TGroupPlan plan;
            plan.group = std::move(g);
            const std::string dir = "groups/" + plan.group.name + "/";
            // The catalog is trusted only when the group's index.html still exists; otherwise
            // cached stays empty and every block is dirty.
            if (files_.Exists(dir + "index.html"))
                plan.cached = LoadCatalog(site_ + CacheName(plan.group.name));
            // With nothing cached to compare them with, the pages' sizes and times are learnt as
            // they are read.
            if (!plan.group.messages.empty())
                plan.pages = ListSavedPages(plan.group.messages, !plan.cached.empty());
            // Both lists are sorted by number; a cached entry no page matches any more marks its
            // block too.
            std::vector<bool> matched(plan.cached.size(), false);
            std::set<std::int64_t> blocks;
            for (const TSavedPageFile& p : plan.pages) {
                blocks.insert(BlockOf(p.number));
                // The binary search relies on the cached catalog being sorted by number, which
                // BuildGroup ensures before saving it. A page is dirty when no entry has its
                // number, or when SameFile finds its file, size or time differ.
                const auto it = std::lower_bound(
                    plan.cached.begin(), plan.cached.end(), p.number,
                    [](const TCatalogEntry& e, std::int64_t n) { return e.number < n; });
                TCatalogEntry now;
                now.file = p.file;
                now.size = p.size;
                now.mtimeNs = p.mtimeNs;
                if (it == plan.cached.end() || it->number != p.number || !it->SameFile(now)) {
                    plan.dirtyBlocks.insert(BlockOf(p.number));
                }
                if (it != plan.cached.end() && it->number == p.number)
                    matched[static_cast<std::size_t>(it - plan.cached.begin())] = true;
            }
            // A cached entry that no page matched belongs to a page that was removed, so its block
            // must be rebuilt without it.
            for (std::size_t k = 0; k < plan.cached.size(); ++k) {
                if (!matched[k]) plan.dirtyBlocks.insert(BlockOf(plan.cached[k].number));
            }
            // A page of the site that went missing is made again.
            for (const std::int64_t b : blocks) {
                // A block is also made again when its cached word pieces are missing, since
                // WriteShards joins the pieces of every block and throws on one it cannot read.
                if (!files_.Exists(dir + NumberPageName(b)) ||
                    !files_.Exists(IndexPieces(plan.group.name, b)))
                    plan.dirtyBlocks.insert(b);
            }
            for (const TSavedPageFile& p : plan.pages) {
                if (plan.dirtyBlocks.count(BlockOf(p.number)) != 0) ++plan.pagesToRead;
            }
            plan.files = ScanMedia(plan.group.files);
            plan.photos = ScanMedia(plan.group.photos);
            plan.attachments = ScanMedia(plan.group.attachments);
            // Only staleness is asked here, so the picture's source path is left empty; MediaPages
            // passes the full path when it makes the thumbnails.
            TThumbnailCache thumbs(site_ + "thumbs/" + plan.group.name + "/");
            // Returns a callback for one section. sectionRel is captured by value, while plan and
            // thumbs are captured by reference and outlive each ForEachFile call.
            auto count = [&](const std::string& sectionRel) {
                return [&, sectionRel](TMediaFile& f) {
                    if (f.picture &&
                        thumbs.Stale({sectionRel + f.rel, std::string(), f.size, f.mtimeNs}))
                        ++plan.picturesToMake;
                };
            };
            ForEachFile(plan.files, count(plan.group.filesRel));
            ForEachFile(plan.photos, count(plan.group.photosRel));
            ForEachFile(plan.attachments, count(plan.group.attachmentsRel));
            total_ += plan.pagesToRead + plan.picturesToMake;
            plans_.push_back(std::move(plan));
        }
    }

    // What one saved page gives: its entry and the texts its words are cut from; nothing when
    // it cannot be read.
    struct TPageRead {
        bool read = false;
        TCatalogEntry entry;
        std::string text;
    };

    // Static and given its own buffer, so the helper thread in ReadBlock can call it alongside the
    // building thread. The number, file, size and time are taken from the listing, overriding
    // whatever the page's text says.
    static TPageRead ReadPage(const TPageFolder& folder, TSavedPageFile& file,
                              std::string& buffer) {
        TPageRead r;
        const auto page = folder.Read(file, buffer);
        if (!page) return r;
        r.read = true;
        // Only the body's words are kept, so it is not tidied into lines.
        TSavedMessage m = ReadSavedMessage(*page, TBodyUse::Words);
        if (m.body) r.text = std::move(*m.body);
        r.entry = EntryOf(std::move(m));
        r.entry.number = file.number;  // the file's name is what the walk saved it as
        r.entry.file = file.file;
        r.entry.size = file.size;
        r.entry.mtimeNs = file.mtimeNs;
        return r;
    }

    // Reads the pages of one block (a second thread takes every other page: reading is most of
    // a build, and no page depends on another), writes its search script and appends the
    // entries read to `fresh`.
    void ReadBlock(TGroupPlan& plan, std::int64_t block, std::vector<TSavedPageFile>::iterator from,
                   std::vector<TSavedPageFile>::iterator to, std::vector<TCatalogEntry>& fresh,
                   TSiteResult& result) {
        const std::string step = "Reading the messages of " + plan.group.name;
        const auto count = static_cast<std::size_t>(to - from);
        std::vector<TPageRead> pages(count);
        const TPageFolder folder(plan.group.messages);
        // The helper reads the odd indexes and this thread the even ones. Each writes only its own
        // elements of pages and uses its own buffer, so no lock is needed.
        std::thread helper([&pages, &folder, from, count] {
            std::string buffer;
            for (std::size_t k = 1; k < count; k += 2)
                pages[k] = ReadPage(folder, *(from + static_cast<std::ptrdiff_t>(k)), buffer);
        });
        const std::int64_t base = done_;
        // Only this thread reports. For 5 pages it reports base+2, base+4 and base+5, the last
        // capped by min at the count.
        for (std::size_t k = 0; k < count; k += 2) {
            pages[k] = ReadPage(folder, *(from + static_cast<std::ptrdiff_t>(k)), readBuffer_);
            Report(step, base + static_cast<std::int64_t>(std::min(k + 2, count)));
        }
        helper.join();
        // Entries from earlier blocks stay in fresh; this block's begin at start and line up with
        // texts.
        const std::size_t start = fresh.size();
        std::vector<std::string> texts;
        for (TPageRead& p : pages) {
            // An unreadable page gets no entry, so it drops out of the catalog and the lists until
            // a later build can read it.
            if (!p.read) {
                ++result.unreadable;
                continue;
            }
            ++result.pagesRead;
            fresh.push_back(std::move(p.entry));
            texts.push_back(std::move(p.text));
        }
        // Frees the read pages before the search index is built, keeping memory to roughly one
        // block's texts.
        pages = {};
        Report(step, base + static_cast<std::int64_t>(count));
        std::vector<TBlockMessage> messages;
        for (std::size_t i = start; i < fresh.size(); ++i) {
            if (spill_) spill_->Add(fresh[i].number, texts[i - start]);
            // The pointers into fresh are used only inside this call, before fresh grows again.
            messages.push_back(TBlockMessage{&fresh[i], std::move(texts[i - start])});
        }
        // A block with no readable page gets no scripts, and its old pieces are removed so
        // WriteShards does not join them.
        if (messages.empty()) {
            files_.Remove(IndexPieces(plan.group.name, block));
            return;
        }
        // Writes the block's chunk scripts now; the pieces are saved under .cache for WriteShards
        // to join into the group's shards.
        const TBlockIndex index = SearchBlockIndex(plan.group.name, block, messages);
        for (const auto& [chunk, script] : index.chunks)
            files_.Write("search/" + plan.group.name + "/t/" + std::to_string(chunk) + ".js",
                         script);
        files_.Write(IndexPieces(plan.group.name, block), index.pieces);
    }

    // Builds one group: it reads the dirty blocks and merges them with the kept catalog entries,
    // then writes the number and month lists, the search files, the media pages and the
    // conversation pages. It saves the catalog only when something changed. Stopping midway
    // returns an empty summary.
    TGroupSummary BuildGroup(TGroupPlan& plan, TSiteResult& result) {
        const std::string& name = plan.group.name;
        const std::string dir = "groups/" + name + "/";
        // What the cache knows of the blocks that did not change is kept as it is.
        std::set<std::string> dirtyMonths;
        // The cached catalog keeps the entries of clean blocks. Each entry dropped from a dirty
        // block marks its month, so that month's list page is written again.
        std::vector<TCatalogEntry> list = std::move(plan.cached);
        std::erase_if(list, [&](const TCatalogEntry& e) {
            if (plan.dirtyBlocks.count(BlockOf(e.number)) == 0) return false;
            dirtyMonths.insert(e.MonthKey());
            return true;
        });
        std::vector<TCatalogEntry> fresh;
        fresh.reserve(static_cast<std::size_t>(plan.pagesToRead));
        // Errors from exists go to ec_ and are ignored; only a failure to create the folder
        // throws.
        if (!fs::exists(site_ + ".cache", ec_) && !ForceDirectories(site_ + ".cache"))
            throw EFileError("cannot create the folder", site_ + ".cache", errno);
        // A new spill for each group. Replacing the pointer closes the previous spill's file, and
        // with it the file's space.
        spill_ = std::make_unique<TBodySpill>(site_ + ".cache/" + name + ".texts");
        // The pages of the dirty blocks, block by block, so only one block's words are held.
        std::set<std::int64_t> readBlocks;
        auto it = plan.pages.begin();
        // The pages are sorted by number, so each block is one run; end stops at the first page of
        // the next block.
        while (it != plan.pages.end()) {
            const std::int64_t block = BlockOf(it->number);
            auto end = it;
            while (end != plan.pages.end() && BlockOf(end->number) == block) ++end;
            if (plan.dirtyBlocks.count(block) != 0) {
                const std::size_t before = fresh.size();
                ReadBlock(plan, block, it, end, fresh, result);
                for (std::size_t k = before; k < fresh.size(); ++k)
                    dirtyMonths.insert(fresh[k].MonthKey());
                readBlocks.insert(block);
                // Afterwards dirtyBlocks holds only blocks that had cached entries but no pages
                // left on disk.
                plan.dirtyBlocks.erase(block);
            }
            it = end;
            // Returning here leaves the group's lists, caches and catalog as the last build left
            // them.
            if (Stopped()) return {};
        }
        plan.pages = {};
        // Something changed when a block was read, a block lost all its pages, or no catalog was
        // saved yet.
        const bool changed =
            !readBlocks.empty() || !plan.dirtyBlocks.empty() || !files_.Exists(CacheName(name));
        // Blocks whose every page went away.
        for (const std::int64_t b : plan.dirtyBlocks) files_.Remove(IndexPieces(name, b));

        // The blocks read and those kept hold no number twice.
        if (list.empty()) {
            list = std::move(fresh);
        } else {
            list.insert(list.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
            fresh = {};
        }
        // Kept sorted by number: the saved catalog is searched with lower_bound in Plan, and the
        // lists and conversations below expect this order.
        std::sort(list.begin(), list.end(), [](const TCatalogEntry& a, const TCatalogEntry& b) {
            return a.number < b.number;
        });
        TGroupSummary summary = Summarize(name, plan.group.messagesRel, list);
        result.messages += summary.messages;

        // The conversations, and the messages whose conversation is not the one the last
        // build linked them to: their lists are made again.
        std::vector<TConversationMessage> threadInput;
        threadInput.reserve(list.size());
        // threadInput and the index hold pointers into list, so list must not change from here
        // until the pages are written.
        for (const TCatalogEntry& e : list) threadInput.push_back({&e, std::nullopt});
        const std::vector<TConversation> conversations = GatherConversations(threadInput);
        threadInput = {};
        const TConversationIndex conversationIndex(conversations);
        summary.conversations = static_cast<std::int64_t>(conversations.size());
        // Read even when nothing changed, because the placeOf map decides which lists must be
        // relinked.
        TConversationCache convCache = LoadConversationCache(site_ + ConversationCacheName(name));
        // The thumbnails of the attachments are wanted by the conversations' pages.
        MediaPages(plan, summary, result);
        // Only messages that belong to a conversation (Of not 0) take part in placing attachments.
        std::vector<std::int64_t> numbers;
        for (const TCatalogEntry& e : list)
            if (conversationIndex.Of(e.number) != 0) numbers.push_back(e.number);
        const TAttachmentPlaces places =
            PlaceAttachments(plan.attachments, RecordedAttachments(name), numbers);
        numbers = {};
        const std::string placesDigest = PlacesDigest(places);
        summary.attachments = plan.attachments.fileCount;
        summary.attachmentsRel = plan.group.attachmentsRel;
        // The conversation pages are redone when the catalog changed, when the cache is missing or
        // invalid, when the attachment placing's digest differs, or when list page 0 or the
        // group's mbox file is missing.
        const bool convChanged = changed || !convCache.found ||
                                 convCache.attachments != placesDigest ||
                                 !files_.Exists(dir + ConversationListName(0)) ||
                                 !files_.Exists(dir + GroupMboxName(name));
        std::set<std::int64_t> relinkedBlocks;
        if (convChanged) {
            for (const TCatalogEntry& e : list) {
                const auto old = convCache.placeOf.find(e.number);
                const std::string now = MessageInConversation(conversationIndex, e.number);
                // A message is unchanged when it had no cached place and has none now, or when its
                // place is the same. Otherwise its number block and its month are marked, so the
                // links on those list pages point to the new place.
                if (old == convCache.placeOf.end() ? now.empty() : old->second == now) continue;
                relinkedBlocks.insert(BlockOf(e.number));
                dirtyMonths.insert(e.MonthKey());
            }
        }

        // The lists by number and by month that changed.
        std::map<std::int64_t, std::vector<const TCatalogEntry*>> byBlock;
        std::map<std::string, std::vector<const TCatalogEntry*>> byMonth;
        for (const TCatalogEntry& e : list) {
            byBlock[BlockOf(e.number)].push_back(&e);
            // Purged entries stay in the number lists but are left out of the month lists.
            if (!e.purged) byMonth[e.MonthKey()].push_back(&e);
        }
        std::set<std::string> keep{"index.html", "files.html", "photos.html"};
        std::set<std::string> keepPieces, keepChunks;
        // A chunk script is kept for each chunk that still has a message; any other chunk script
        // is pruned below.
        for (const TCatalogEntry& e : list)
            keepChunks.insert(std::to_string(e.number / kChunkSize) + ".js");
        for (const auto& [block, rows] : byBlock) {
            const std::string page = NumberPageName(block);
            keep.insert(page);
            keepPieces.insert(std::to_string(block) + ".words");
            // A number page is written when its block was read, a message in it was relinked, or
            // the page is missing.
            if (readBlocks.count(block) != 0 || relinkedBlocks.count(block) != 0 ||
                !files_.Exists(dir + page))
                files_.Write(dir + page,
                             ListPage(summary,
                                      "messages " + std::to_string(rows.front()->number) + " to " +
                                          std::to_string(rows.back()->number),
                                      rows, conversationIndex));
        }
        for (const auto& [month, rows] : byMonth) {
            const std::string page = MonthPageName(month);
            keep.insert(page);
            if (dirtyMonths.count(month) != 0 || !files_.Exists(dir + page))
                files_.Write(dir + page,
                             ListPage(summary, MonthTitle(month), rows, conversationIndex));
        }
        // Removes the word pieces of blocks that no longer have entries, so they are not joined
        // into the shards.
        files_.Prune(".cache/" + name + "/", ".words", keepPieces);
        files_.Prune("search/" + name + "/t/", ".js", keepChunks);
        // The shards are joined from every block's pieces, so any change rebuilds all of them; a
        // missing first shard does too.
        if (changed || !files_.Exists("search/" + name + "/w0.js")) WriteShards(name, byBlock);

        if (convChanged) WritePlaces(name, list, conversationIndex);
        if (convChanged)
            ConversationPages(plan, summary, list, conversations, conversationIndex, convCache,
                              places, placesDigest);
        // The spill's texts are needed only by ConversationPages; closing it here releases the
        // file before the next group.
        spill_.reset();
        if (summary.attachments > 0) {
            keep.insert("attachments.html");
            files_.Write(dir + "attachments.html",
                         AttachmentsPage(summary, places, list, conversationIndex));
        }
        plan.attachments = {};
        // Page 0 is always kept, matching ConversationPages, which writes it even with no
        // conversations. With N conversations per page, 2N+1 conversations keep pages 0, 1 and 2.
        for (std::size_t k = 0; k * kConversationsPerPage < conversations.size() || k == 0; ++k)
            keep.insert(ConversationListName(k));
        files_.Prune(dir, ".html", keep);
        files_.Write(dir + "index.html", GroupPage(summary));
        // The catalog is saved only when something changed, so an unchanged group's cache files
        // are left untouched.
        if (changed) SaveCatalog(site_ + CacheName(name), list);
        return summary;
    }

    // What the placing of the attachments gave, as a digest: when it changes, the conversations'
    // pages are looked at again.
    static std::string PlacesDigest(const TAttachmentPlaces& places) {
        std::string made;
        for (const auto& [n, files] : places.ofMessage) {
            made += std::to_string(n);
            for (const TMediaFile* f : files)
                made += "\t" + f->rel + " " + std::to_string(f->size) + " " +
                        std::to_string(f->mtimeNs) + " " + f->thumb;
            made += "\n";
        }
        return HashName(made);
    }

    static std::string ConversationCacheName(const std::string& group) {
        return ".cache/" + group + ".conversations";
    }

    // The conversation list's pages, and the pages and mbox file of each conversation whose
    // messages, their saved pages or its neighbours changed since the last build; the group's
    // mbox file when any did; then the cache that tells.
    void ConversationPages(const TGroupPlan& plan, const TGroupSummary& summary,
                           const std::vector<TCatalogEntry>& list,
                           const std::vector<TConversation>& conversations,
                           const TConversationIndex& index, const TConversationCache& cache,
                           const TAttachmentPlaces& places, const std::string& placesDigest) {
        const std::string& name = plan.group.name;
        const std::string dir = "groups/" + name + "/";
        Report("Writing the conversations of " + name, done_);
        // Rounds up; with no conversations this is 0, and page 0 is still written just below.
        const std::size_t pages =
            (conversations.size() + kConversationsPerPage - 1) / kConversationsPerPage;
        for (std::size_t k = 0; k < pages; ++k)
            files_.Write(dir + ConversationListName(k),
                         ConversationListPage(summary, conversations, k));
        if (pages == 0)
            files_.Write(dir + ConversationListName(0),
                         ConversationListPage(summary, conversations, 0));

        // list is sorted, so shown is sorted too, which the lower_bound below relies on.
        std::unordered_map<std::int64_t, const TCatalogEntry*> entryOf;
        std::vector<std::int64_t> shown;  // the numbers of the messages in a conversation
        for (const TCatalogEntry& e : list) {
            if (index.Of(e.number) == 0) continue;
            entryOf[e.number] = &e;
            shown.push_back(e.number);
        }
        std::unordered_set<std::string> existing;
        // A folder that cannot be listed leaves existing empty, so every conversation is made
        // again.
        for (const auto& f : fs::directory_iterator(site_ + dir + "conversations", ec_))
            existing.insert(f.path().filename().string());
        // Drops the part up to the first slash, so a name like a/b.html becomes b.html, the form
        // listed in existing and passed to Prune.
        auto inFolder = [](const std::string& rel) { return rel.substr(rel.find('/') + 1); };
        std::set<std::string> keep;
        // Holds the cache that LoadConversationCache reads: the header, the placing digest, each
        // shown message's place, and then each conversation's digest.
        std::string out = std::string(kConversationHeader) + "\n";
        out += "+" + placesDigest + "\n";
        for (const std::int64_t n : shown)
            out += std::to_string(n) + " " + MessageInConversation(index, n) + "\n";
        // By id, the order of the group's mbox file: a conversation after another, each whole.
        std::vector<const TConversation*> byId;
        for (const TConversation& c : conversations) byId.push_back(&c);
        std::sort(byId.begin(), byId.end(),
                  [](const TConversation* a, const TConversation* b) { return a->id < b->id; });

        // What each conversation's files are made from, and whether they must be made again.
        std::vector<std::vector<TShownMessage>> shownOf(byId.size());
        std::vector<bool> remake(byId.size(), false);
        // The group's mbox file is also rewritten when the number of conversations differs from
        // the cached digests, which catches conversations that merged or vanished.
        bool groupMbox = !files_.Exists(dir + GroupMboxName(name)) ||
                         cache.digestOf.size() != conversations.size();
        for (std::size_t i = 0; i < byId.size(); ++i) {
            const TConversation& c = *byId[i];
            TConversationPlace place;
            // The neighbours are taken in id order, the same order as the group's mbox file.
            place.previous = i > 0 ? byId[i - 1] : nullptr;
            place.next = i + 1 < byId.size() ? byId[i + 1] : nullptr;
            std::vector<TShownMessage>& messages = shownOf[i];
            // The digest input starts with the neighbours' ids (0 when there is none), so a
            // conversation whose neighbour changed is made again.
            std::string made = std::to_string(place.previous ? place.previous->id : 0) + " " +
                               std::to_string(place.next ? place.next->id : 0);
            for (const std::int64_t n : c.numbers) {
                TShownMessage m;
                m.entry = entryOf.at(n);
                // The previous and next message are taken in number order among all shown
                // messages, across conversations; their places are part of the digest.
                const auto at = std::lower_bound(shown.begin(), shown.end(), n);
                if (at != shown.begin()) {
                    m.previous = *(at - 1);
                    m.previousPlace = MessageInConversation(index, m.previous);
                }
                if (at + 1 < shown.end()) {
                    m.next = *(at + 1);
                    m.nextPlace = MessageInConversation(index, m.next);
                }
                made += "\n" + std::to_string(n) + " " + m.entry->file + " " +
                        std::to_string(m.entry->size) + " " + std::to_string(m.entry->mtimeNs) +
                        " " + m.previousPlace + " " + m.nextPlace;
                if (const auto a = places.ofMessage.find(n); a != places.ofMessage.end()) {
                    m.attachments = a->second;
                    for (const TMediaFile* f : m.attachments)
                        made += "\t" + f->rel + " " + std::to_string(f->size) + " " +
                                std::to_string(f->mtimeNs) + " " + f->thumb;
                }
                messages.push_back(std::move(m));
            }
            const std::string digest = HashName(made);
            out += "=" + std::to_string(c.id) + " " + digest + "\n";
            const std::size_t pageCount = ConversationPageCount(c.numbers.size());
            for (std::size_t k = 0; k < pageCount; ++k)
                keep.insert(inFolder(ConversationPageName(c.id, k)));
            keep.insert(inFolder(ConversationMboxName(c.id)));
            const auto was = cache.digestOf.find(c.id);
            // Remade when the conversation is new, its digest differs, or its mbox file or any of
            // its pages is missing from the folder.
            remake[i] = was == cache.digestOf.end() || was->second != digest ||
                        existing.count(inFolder(ConversationMboxName(c.id))) == 0;
            for (std::size_t k = 0; k < pageCount && !remake[i]; ++k)
                remake[i] = existing.count(inFolder(ConversationPageName(c.id, k))) == 0;
            // Any remade conversation forces the group's mbox file to be assembled again from all
            // of the conversations.
            if (remake[i]) groupMbox = true;
        }

        std::unique_ptr<TCompleteFileWriter> all;
        if (groupMbox) {
            if (!ForceDirectories(site_ + dir))
                throw EFileError("cannot create the folder", site_ + dir, errno);
            // The group's mbox is assembled in id order: remade conversations are written fresh,
            // and the others are copied from their own mbox files.
            all = std::make_unique<TCompleteFileWriter>(site_ + dir + GroupMboxName(name));
        }
        const TPageFolder folder(plan.group.messages);
        std::string buffer;
        for (std::size_t i = 0; i < byId.size(); ++i) {
            const TConversation& c = *byId[i];
            std::vector<TShownMessage>& messages = shownOf[i];
            if (!remake[i]) {
                // This file exists, since a missing one would have forced a remake above.
                if (all) CopyInto(*all, site_ + dir + ConversationMboxName(c.id));
                messages = {};
                continue;
            }
            for (TShownMessage& m : messages) {
                // Texts read by this build come from the spill. Others are read again from the
                // saved page, and a page that still cannot be read leaves the body unset, so
                // ConversationMbox leaves that message out.
                m.body = spill_->Get(m.entry->number);
                if (m.body) continue;
                TSavedPageFile file{m.entry->number, m.entry->file, m.entry->size,
                                    m.entry->mtimeNs};
                if (const auto text = folder.Read(file, buffer))
                    m.body = ReadSavedMessage(*text, TBodyUse::Words).body.value_or("");
            }
            TConversationPlace place;
            place.previous = i > 0 ? byId[i - 1] : nullptr;
            place.next = i + 1 < byId.size() ? byId[i + 1] : nullptr;
            for (std::size_t k = 0; k < ConversationPageCount(c.numbers.size()); ++k)
                files_.Write(dir + ConversationPageName(c.id, k),
                             ConversationPage(summary, c, messages, place, k));
            const std::string mbox = ConversationMbox(plan, c, messages);
            files_.Write(dir + ConversationMboxName(c.id), mbox);
            if (all) all->Write(mbox);
            // Frees the messages as soon as their files are written, so only one conversation's
            // texts are held at a time.
            messages = {};
        }
        if (all) {
            all->Commit();
            // Counted here because Run adds it to files_.Written(), which never sees this file.
            ++mboxWritten_;
        }
        files_.Prune(dir + "conversations/", ".html", keep);
        files_.Prune(dir + "conversations/", ".mbox", keep);
        if (!ForceDirectories(site_ + ".cache"))
            throw EFileError("cannot create the folder", site_ + ".cache", errno);
        // Written after every page and mbox file, so an exception before this point leaves the
        // earlier cache for the next build to compare against.
        files_.Write(ConversationCacheName(name), out);
    }

    // A conversation's messages as mbox text, each with its saved attachments (those that
    // cannot be read are left out); a message whose page could not be read is left out.
    std::string ConversationMbox(const TGroupPlan& plan, const TConversation& c,
                                 const std::vector<TShownMessage>& messages) const {
        std::string mbox;
        for (std::size_t k = 0; k < messages.size(); ++k) {
            const TShownMessage& shown = messages[k];
            if (!shown.body) continue;
            const TCatalogEntry& e = *shown.entry;
            TSavedMessage m;
            m.number = e.number;
            m.subject = e.subject;
            m.author = e.author;
            m.date = e.date;
            m.dateText = e.dateText;
            // A body that gives no lines leaves m.body unset.
            if (std::string lines = BodyLines(*shown.body); !lines.empty())
                m.body = std::move(lines);
            TMboxExtras extras;
            extras.references = ConversationReferences(c, k);
            for (const TMediaFile* f : shown.attachments) {
                std::optional<std::string> bytes;
                try {
                    bytes = ReadWholeFile(plan.group.attachments + f->rel);
                } catch (const EFileError&) {
                    bytes.reset();  // left out, as the mbox command leaves it out
                }
                if (bytes) extras.attachments.push_back({f->name, std::move(*bytes)});
            }
            mbox += MboxMessage(plan.group.name, e.number, m, extras);
        }
        return mbox;
    }

    // Appends the file `path` to `to`, piece by piece.
    static void CopyInto(TCompleteFileWriter& to, const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw EFileError("cannot open", path, errno);
        char piece[65536];
        for (;;) {
            const ssize_t n = ::read(fd, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                throw EFileError("cannot read", path, error);
            }
            if (n == 0) break;
            to.Write(std::string_view(piece, static_cast<std::size_t>(n)));
        }
        ::close(fd);
    }

    // For the search's results: where each message's conversation shows it, in scripts of the
    // search's chunks (search/GROUP/c/C.js: TS.places(group, C, {number: place, ...})).
    void WritePlaces(const std::string& name, const std::vector<TCatalogEntry>& list,
                     const TConversationIndex& index) {
        std::map<std::int64_t, std::string> byChunk;
        for (const TCatalogEntry& e : list) {
            const std::string place = MessageInConversation(index, e.number);
            if (place.empty()) continue;
            std::string& script = byChunk[e.number / kChunkSize];
            script += script.empty() ? "" : ",";
            script += "\"" + std::to_string(e.number) + "\":" + JsString(place);
        }
        std::set<std::string> keep;
        for (const auto& [chunk, script] : byChunk) {
            const std::string file = std::to_string(chunk) + ".js";
            keep.insert(file);
            files_.Write("search/" + name + "/c/" + file, "TS.places(" + JsString(name) + "," +
                                                              std::to_string(chunk) + ",{" +
                                                              script + "});\n");
        }
        files_.Prune("search/" + name + "/c/", ".js", keep);
    }

    // The group's word shards, joined from the pieces of its blocks, and the days of its
    // messages for the search's date filters.
    void WriteShards(const std::string& name,
                     const std::map<std::int64_t, std::vector<const TCatalogEntry*>>& byBlock) {
        std::vector<std::string> pieces;
        for (const auto& [block, rows] : byBlock) {
            std::optional<std::string> text = ReadWholeFile(site_ + IndexPieces(name, block));
            if (!text) throw EFileError("cannot read", site_ + IndexPieces(name, block), errno);
            pieces.push_back(std::move(*text));
        }
        // The views point into pieces, which lives until every shard script is written.
        std::vector<std::vector<std::string_view>> shards(kWordShards);
        for (const std::string& text : pieces) {
            std::size_t at = 0;
            for (int s = 0; s < kWordShards && at < text.size(); ++s) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                shards[static_cast<std::size_t>(s)].push_back(
                    std::string_view(text).substr(at, end - at));
                at = end + 1;
            }
        }
        for (int s = 0; s < kWordShards; ++s)
            files_.Write("search/" + name + "/w" + std::to_string(s) + ".js",
                         ShardScript(name, s, shards[static_cast<std::size_t>(s)]));
        std::string days = "TS.days(" + JsString(name) + ",[";
        bool first = true;
        for (const auto& [block, rows] : byBlock) {
            for (const TCatalogEntry* e : rows) {
                // Messages without a date, and purged ones, are left out of the date filters.
                if (!e->date || e->purged) continue;
                days += (first ? "" : ",") + std::to_string(e->number) + "," +
                        std::to_string(e->date->year * 10000 + e->date->month * 100 + e->date->day);
                first = false;
            }
        }
        days += "]);\n";
        files_.Write("search/" + name + "/days.js", days);
    }

    // Makes or reuses a thumbnail for each picture and stores its name in f.thumb, which
    // PlacesDigest and the conversation pages read. One progress step is reported for each stale
    // thumbnail, matching the count made in Plan. It then writes the files and photos pages of any
    // section that has files.
    void MediaPages(TGroupPlan& plan, TGroupSummary& summary, TSiteResult& result) {
        const std::string dir = "groups/" + plan.group.name + "/";
        TThumbnailCache thumbs(site_ + "thumbs/" + plan.group.name + "/");
        auto fill = [&](const std::string& sectionRel) {
            return [&, sectionRel](TMediaFile& f) {
                if (!f.picture) return;
                const TThumbnailCache::TPicture picture{
                    sectionRel + f.rel, out_ + sectionRel + f.rel, f.size, f.mtimeNs};
                const bool stale = thumbs.Stale(picture);
                f.thumb = thumbs.Thumbnail(picture);
                if (stale) Report("Making the thumbnails of " + plan.group.name, done_ + 1);
            };
        };
        ForEachFile(plan.files, fill(plan.group.filesRel));
        ForEachFile(plan.photos, fill(plan.group.photosRel));
        ForEachFile(plan.attachments, fill(plan.group.attachmentsRel));
        thumbs.Finish();
        result.thumbnailsMade += thumbs.Made();
        summary.files = plan.files.fileCount;
        summary.fileBytes = plan.files.bytes;
        summary.photos = plan.photos.fileCount;
        summary.photoBytes = plan.photos.bytes;
        if (summary.files > 0)
            files_.Write(dir + "files.html", FilesPage(summary, plan.files, plan.group.filesRel));
        if (summary.photos > 0)
            files_.Write(dir + "photos.html",
                         PhotosPage(summary, plan.photos, plan.group.photosRel));
        // Files and photos are no longer needed and are freed; the attachments are kept for
        // PlaceAttachments and cleared after the conversation pages.
        plan.files = {};
        plan.photos = {};
    }

    // The manifest lists, for each group, its name, its folder, the path of its saved messages
    // from the site, and its blocks, in the order the summaries were made.
    void WriteCommon(const std::vector<TGroupSummary>& groups) {
        Report("Writing the top page", done_);
        files_.Write("style.css", StyleSheet());
        files_.Write("search.html", SearchPage());
        files_.Write("search.js", SearchScript());
        std::string manifest = "TS.groups([\n";
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const TGroupSummary& g = groups[i];
            manifest += "{name:" + JsString(g.name) + ",dir:" + JsString(UrlPath(g.name)) +
                        ",messages:" + JsString("../" + UrlPath(g.messagesRel)) + ",blocks:[";
            for (std::size_t k = 0; k < g.blocks.size(); ++k)
                manifest += (k > 0 ? "," : "") + std::to_string(g.blocks[k].block);
            manifest += "]}";
            manifest += i + 1 < groups.size() ? ",\n" : "\n";
        }
        manifest += "]);\n";
        files_.Write("search/groups.js", manifest);
        files_.Write("index.html", TopPage(groups, WarcFilesSection(ListWarcFiles(out_))));
    }

    // The site's folders of groups that have no saved section any more.
    void RemoveGoneGroups() {
        std::set<std::string> names;
        for (const TGroupPlan& p : plans_) names.insert(p.group.name);
        for (const char* folder : {"groups", "search", "thumbs"}) {
            for (const auto& e : fs::directory_iterator(site_ + folder, ec_)) {
                const std::string name = e.path().filename().string();
                if (e.is_directory(ec_) && names.count(name) == 0)
                    files_.Remove(std::string(folder) + "/" + name);
            }
        }
        for (const auto& e : fs::directory_iterator(site_ + ".cache", ec_)) {
            const std::string name = e.path().filename().string();
            if (e.is_directory(ec_) && names.count(name) == 0) files_.Remove(".cache/" + name);
            if (name.ends_with(".catalog") && names.count(name.substr(0, name.size() - 8)) == 0)
                files_.Remove(".cache/" + name);
            if (name.ends_with(".conversations") &&
                names.count(name.substr(0, name.size() - 14)) == 0)
                files_.Remove(".cache/" + name);
        }
    }

    std::string out_, site_;
    TSiteFiles files_;
    // A reference: the caller's options, including the stop flag and progress callback, are read
    // during the whole run.
    const TSiteOptions& options_;
    std::vector<TGroupPlan> plans_;
    // total_ is fixed by Plan; done_ is the count most recently passed to Report.
    std::int64_t total_ = 0, done_ = 0;
    std::string lastStep_;
    std::int64_t reported_ = 0;  // the last `done` told
    // Collects filesystem errors that the build checks by other means or ignores.
    std::error_code ec_;
    std::string readBuffer_;             // the page being read, on the building thread
    std::unique_ptr<TBodySpill> spill_;  // the texts of the group's pages read by this build
    std::int64_t mboxWritten_ = 0;       // the groups' mbox files written
};

}  // namespace

// The path is made absolute and normalised; when that fails, the given string is used as it is. A
// trailing delimiter is added because TBuild joins paths by concatenation.
TSiteResult BuildArchiveSite(const std::string& outputFolder, const TSiteOptions& options) {
    std::error_code ec;
    std::string out = fs::absolute(outputFolder, ec).lexically_normal().string();
    if (ec) out = outputFolder;
    TBuild build(IncludeTrailingDelimiter(out), options);
    return build.Run();
}

}  // namespace tessaly::archive
