#include "archive/SearchWords.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace tessaly::archive {

namespace {

// Whether the character at `at` is of a script written without blanks between words (Chinese,
// Japanese, Thai and their neighbours): its runs are cut into overlapping pairs of characters,
// so a word of two characters or more is found by the pairs it is made of.
bool IsJoinedScript(const QString& text, qsizetype at) {
    char32_t cp = text.at(at).unicode();
    if (text.at(at).isHighSurrogate() && at + 1 < text.size())
        cp = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    switch (QChar::script(cp)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Khmer:
        case QChar::Script_Myanmar:
            return true;
        default:
            return false;
    }
}

char WordByte(char c) {
    return detail::kAsciiWordByte[static_cast<unsigned char>(c)];
}

}  // namespace

void AppendWords(std::string_view text, std::string& words) {
    if (detail::IsAsciiText(text)) {
        // Most texts: the same cut as below, without the trip through UTF-16.
        const std::size_t n = text.size();
        std::size_t i = 0;
        while (i < n) {
            while (i < n && WordByte(text[i]) == 0) ++i;
            const std::size_t start = i;
            while (i < n && WordByte(text[i]) != 0) ++i;
            const std::size_t length = i - start;
            if (length >= kShortestWord && length <= kLongestWord) {
                const std::size_t at = words.size();
                words.append(text.data() + start, length);
                words.push_back(' ');
                char* word = words.data() + at;
                for (std::size_t k = 0; k < length; ++k) word[k] = WordByte(word[k]);
            }
        }
        return;
    }
    const QString lower =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    const qsizetype n = lower.size();
    qsizetype i = 0;
    auto isWordChar = [&](qsizetype at, qsizetype& width) {
        const QChar c = lower.at(at);
        char32_t cp = c.unicode();
        width = 1;
        if (c.isHighSurrogate() && at + 1 < n && lower.at(at + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, lower.at(at + 1));
            width = 2;
        }
        return QChar::isLetterOrNumber(cp);
    };
    auto take = [&](qsizetype start, qsizetype length) {
        const QByteArray word = QStringView(lower).mid(start, length).toUtf8();
        words.append(word.constData(), static_cast<std::size_t>(word.size()));
        words.push_back(' ');
    };
    while (i < n) {
        qsizetype width = 1;
        if (!isWordChar(i, width)) {
            i += width;
            continue;
        }
        // A run of one kind: letters of a script written without blanks between its words, or
        // the other letters and digits.
        const bool joined = IsJoinedScript(lower, i);
        const qsizetype start = i;
        std::vector<qsizetype> starts;  // where each character begins, for the pairs
        while (i < n && isWordChar(i, width) && IsJoinedScript(lower, i) == joined) {
            starts.push_back(i);
            i += width;
        }
        if (joined) {
            starts.push_back(i);
            for (std::size_t k = 0; k + 2 < starts.size(); ++k)
                take(starts[k], starts[k + 2] - starts[k]);
            continue;
        }
        const qsizetype length = i - start;
        if (length >= kShortestWord && length <= kLongestWord) take(start, length);
    }
}

}  // namespace tessaly::archive
