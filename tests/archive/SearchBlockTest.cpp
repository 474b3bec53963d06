// The search index of a block: how texts are cut into words (both ways), and the block script read
// back against the messages it was made from (a thousand messages in shuffled order, thousands of
// distinct words with repeats, non-ASCII words), so every word lists exactly its messages; the
// texts of the scripts and of the catalog written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/MessageCatalog.h"
#include "archive/SearchBlock.h"
#include "archive/SearchWords.h"
#include "archive/SiteText.h"
#include "support/TestEnv.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

TEST(SearchWords, TextsAreCutIntoLowerCaseWords) {
    const std::string longest(archive::kLongestWord, 'x');
    struct Case {
        std::string text, words;
    };
    const Case cases[] = {
        {"", ""},
        {"Hello, World! a bb 42", "hello world bb 42 "},
        {"re:re-RE_x9", "re re re x9 "},
        {longest + " " + longest + "y", longest + " "},  // one unit too long is no word
        {"Gr\u00fc\u00dfe aus K\u00d6LN", "gr\u00fc\u00dfe aus k\u00f6ln "},
        {"na\u00efve caf\u00e9-au-lait \u65e5\u672c\u8a9e",
         "na\u00efve caf\u00e9 au lait "
         "\u65e5\u672c \u672c\u8a9e "},
        // Scripts written without blanks give pairs of characters, across Han and kana; a
        // character alone gives none.
        {"東京タワーへ行くabc", "東京 京タ タワ へ行 行く abc "},
        {"の 日本", "日本 "},
        // One character of two UTF-16 units is a word; one of one unit is not.
        {"\u00e9 \U0001D400 end", "\U0001D400 end "},
    };
    for (const Case& c : cases) {
        std::string words = "kept ";
        archive::AppendWords(c.text, words);
        EXPECT_EQ(words, "kept " + c.words) << c.text;
        // The cut line by line gives the same words, also when lines mix both kinds of text.
        for (const std::string& text : {c.text, c.text + "\n" + c.text}) {
            std::string taken;
            archive::ForEachWord(text, [&](std::string_view w) { (taken += w) += ' '; });
            EXPECT_EQ(taken, text == c.text ? c.words : c.words + c.words) << text;
        }
    }
}

// The words of one line of a block's pieces, `K:{"word":"offsets",...}`, each with the offsets
// of its messages (base-36 differences decoded), in the order the line gives them.
std::vector<std::pair<std::string, std::vector<int>>> WordsOf(const std::string& line,
                                                              const std::string& block) {
    std::vector<std::pair<std::string, std::vector<int>>> words;
    if (line.empty()) return words;
    EXPECT_TRUE(line.starts_with(block + ":{") && line.ends_with("}")) << line.substr(0, 80);
    std::size_t at = block.size() + 2;
    while (at < line.size() && line[at] == '"') {
        const std::size_t colon = line.find("\":\"", at);
        const std::size_t end = line.find('"', colon + 3);
        std::pair<std::string, std::vector<int>> word;
        word.first = line.substr(at + 1, colon - at - 1);
        int position = 0;
        std::size_t k = colon + 3;
        while (k < end) {
            std::size_t comma = line.find(',', k);
            if (comma > end) comma = end;
            position += std::stoi(line.substr(k, comma - k), nullptr, 36);
            word.second.push_back(position);
            k = comma + 1;
        }
        words.push_back(std::move(word));
        at = end + 1;
        if (at < line.size() && line[at] == ',') ++at;
    }
    return words;
}

TEST(SearchBlock, EveryWordListsExactlyItsMessages) {
    std::mt19937 random(16);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 6000; ++i) {
        std::string w = "w" + std::to_string(i * 7919 % 100003);
        if (i % 50 == 0) w += "\u00e9\u00df";  // some non-ASCII words
        vocabulary.push_back(w);
    }
    const std::size_t count = 1000;
    std::vector<archive::TCatalogEntry> entries(count);
    std::vector<int> numbers(count);
    for (std::size_t i = 0; i < count; ++i) numbers[i] = 5000 + static_cast<int>(i);
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::vector<archive::TBlockMessage> messages;
    std::map<int, std::set<std::string>> wordsByNumber;
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].number = numbers[i];
        entries[i].file = std::to_string(numbers[i]) + ".html";
        archive::TBlockMessage m{&entries[i], {}};
        const int length = 1 + static_cast<int>(random() % 60);
        for (int k = 0; k < length; ++k) {
            // Skewed towards the first words, so many repeat within a message.
            const std::size_t pick = random() % (random() % 2 == 0 ? 20 : vocabulary.size());
            m.text += vocabulary[pick] + (k % 7 == 6 ? "\n" : " ");
            wordsByNumber[numbers[i]].insert(vocabulary[pick]);
        }
        messages.push_back(std::move(m));
    }
    // Offsets are the numbers less the block's first; the author's words come also as "@word".
    std::map<std::string, std::vector<int>> expected;
    for (const auto& [number, words] : wordsByNumber) {
        for (const std::string& w : words) expected[w].push_back(number - 5000);
    }
    entries[0].author = "Erin";
    expected["erin"].push_back(numbers[0] - 5000);
    expected["@erin"].push_back(numbers[0] - 5000);

    const archive::TBlockIndex index = archive::SearchBlockIndex("Walkers", 5, messages);
    const std::vector<std::string> lines = SplitAll(index.pieces, '\n');
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(archive::kWordShards) + 1);  // a last "\n"
    std::map<std::string, std::vector<int>> found;
    for (int s = 0; s < archive::kWordShards; ++s) {
        std::string previous;
        for (const auto& [word, offsets] : WordsOf(lines[static_cast<std::size_t>(s)], "5")) {
            EXPECT_EQ(archive::ShardOfWord(word), s) << word;
            EXPECT_LT(previous, word);  // in byte order
            previous = word;
            found[word] = offsets;
        }
    }
    EXPECT_EQ(found, expected);
    // Ten chunks of a hundred messages, each message with its parts and text.
    ASSERT_EQ(index.chunks.size(), 10u);
    EXPECT_EQ(index.chunks[0].first, 50);
    EXPECT_TRUE(
        index.chunks[0].second.starts_with("TS.chunk(\"Walkers\",50,[\n[5000,\"5000.html\",null,"))
        << index.chunks[0].second.substr(0, 200);
    EXPECT_TRUE(index.chunks[9].second.ends_with("]);\n"));
}

}  // namespace
}  // namespace tessaly
