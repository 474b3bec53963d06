#pragma once
// A group's search index, made block by block (the messages numbered from k*kBlockSize up to
// the next block): a message only ever changes its own block, so a new download reads the
// blocks of the new messages again and leaves the others alone. The search page loads only what
// a search needs: the words are split by a hash of each word into kWordShards scripts per group
// (search/GROUP/wS.js), each joining the pieces the blocks give it; the messages' parts and
// texts, for the results and their excerpts, come in scripts of kChunkSize messages
// (search/GROUP/t/C.js).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/MessageCatalog.h"

namespace tessaly::archive {

inline constexpr std::int64_t kBlockSize = 1000;
inline constexpr std::int64_t kChunkSize = 100;
inline constexpr int kWordShards = 64;
// The most of a message's text a chunk keeps for excerpts, in bytes.
inline constexpr std::size_t kExcerptText = 1500;

[[nodiscard]] inline std::int64_t BlockOf(std::int64_t number) {
    return number / kBlockSize;
}

struct TBlockMessage {
    const TCatalogEntry* entry = nullptr;
    std::string
        text;  // the message's text; its words are cut from it with the subject's and author's
};

// The shard of a word: the 32-bit FNV-1a hash of its UTF-8 bytes modulo kWordShards, as
// search.js computes it.
[[nodiscard]] int ShardOfWord(std::string_view word);

struct TBlockIndex {
    // kWordShards lines, line s the block's piece of shard s: `K:{"word":"offsets",...}` (each
    // word with the offsets of its messages' numbers from the block's first number, as base-36
    // differences joined by ","), or empty when no word of the block falls in it. The author's
    // words come also with "@" before them, for "from:" searches.
    std::string pieces;
    // The chunk scripts of the block: TS.chunk(group, C, [[number, file, subject, author, date,
    // text], ...]) (null for an unknown part; the text with its blanks collapsed and cut at
    // kExcerptText bytes).
    std::vector<std::pair<std::int64_t, std::string>> chunks;
};

[[nodiscard]] TBlockIndex SearchBlockIndex(const std::string& group, std::int64_t block,
                                           std::vector<TBlockMessage>& messages);

// The script of shard `shard` of `group` from the pieces of its blocks (the lines of each
// block's TBlockIndex::pieces for that shard): TS.words(group, shard, {K: {...}, ...}).
[[nodiscard]] std::string ShardScript(const std::string& group, int shard,
                                      const std::vector<std::string_view>& pieces);

}  // namespace tessaly::archive
