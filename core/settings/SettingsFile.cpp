/*
 * Holds a settings file in memory as a list of named sections of text lines, reading the whole
 * file on construction and writing it back only when a change was made. ParseText splits the text
 * into sections, optionally cleaning each line, and merges sections whose name repeats through
 * ResolveDuplicate and the OnDuplicateSection handler. Every Write goes through WriteString or
 * WriteLine, which set changed_ only when a line really changes; UpdateFile then writes the whole
 * content and clears the flag. The typed Read methods are built on ReadString and fall back to the
 * caller's default when a key is missing or does not parse.
 */
#include "settings/SettingsFile.h"

#include <cstring>

#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Parses leading spaces, an optional sign, an optional "$" or "0x" prefix and then digits only;
// any other character, including a trailing space, gives nullopt.
std::optional<int> TextToInt(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    bool hex = false;
    if (i < t.size() && t[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left to parse, e.g. "", "-" or "$", gives nullopt.
    if (i >= t.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        v = v * (hex ? 16u : 10u) + static_cast<unsigned>(d);
        // Checked after every digit, so a long digit string stops before the 64-bit sum can
        // overflow.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        // Hexadecimal texts give the 32-bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(v);
        auto value = static_cast<std::int32_t>(bits);
        return negative ? -value : value;
    }
    // Decimal keeps the int range: "2147483647" parses, "2147483648" gives nullopt, while
    // "-2147483648" parses.
    if (!negative && v > 2147483647ull) return std::nullopt;
    if (negative && v > 2147483648ull) return std::nullopt;
    // The negation is done in 64 bits, so -2147483648 is formed without overflowing an int.
    return negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
}

// An empty name keeps the content in memory only, since UpdateFile writes nothing without a file
// name. Duplicates merged during this load leave changed_ set, so the next UpdateFile rewrites the
// file.
TSettingsFile::TSettingsFile(std::string fileName) : fileName_(std::move(fileName)) {
    if (!fileName_.empty()) LoadFromFile(fileName_);
}

TSettingsFile::~TSettingsFile() {
    try {
        // Writes any pending change on destruction, so a caller that needs to see a write failure
        // must call UpdateFile itself first.
        UpdateFile();
    } catch (const EFileError&) {
        // Nothing can be reported from here; the content on disk stays as it was.
    }
}

void TSettingsFile::SetFileName(std::string fileName) {
    // Pending changes go to the old file before the name changes.
    UpdateFile();
    DiscardSections();
    fileName_ = std::move(fileName);
    if (!fileName_.empty()) LoadFromFile(fileName_);
    // Unlike the constructor, this treats what was just loaded as unchanged, even when duplicate
    // sections were merged.
    changed_ = false;
}

void TSettingsFile::LoadFromFile(const std::string& fileName) {
    lastSection_ = 0;
    const std::optional<std::string> text = ReadWholeFile(fileName);
    // A file that cannot be read leaves the sections as they were.
    if (!text) return;  // none yet
    ParseText(*text);
}

void TSettingsFile::LoadFromText(std::string_view text) {
    lastSection_ = 0;
    ParseText(text);
}

void TSettingsFile::ResolveDuplicate(int keptIndex, TSettingsSection later) {
    // Set before the handler runs, so the merged result is written back on the next UpdateFile.
    changed_ = true;
    if (!OnDuplicateSection) return;
    const TSettingsSection& kept = sections_.At(keptIndex);
    // Without a handler the first section with the name is kept and the later one dropped; a
    // handler that returns false puts the later one in its place.
    if (!OnDuplicateSection(kept.Name(), kept.Lines(), later.Lines()))
        sections_.Replace(keptIndex, std::move(later));
}

void TSettingsFile::ParseText(std::string_view text) {
    // Everything from the first '\x1a' character on is ignored.
    if (auto eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);

    // Lines go to section `current` of the list, or to `duplicate` while a later section with a
    // known name is read (it is resolved when the next section starts).
    int current = -1;
    std::optional<TSettingsSection> duplicate;
    int duplicateOf = -1;
    auto target = [&]() -> TSettingsSection& {
        return duplicate ? *duplicate : sections_.At(current);
    };
    std::string scratch;

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Stray '\r' inside a line are removed by copying into scratch; line then views scratch,
        // which stays valid until the next iteration.
        if (std::memchr(line.data(), '\r', line.size()) != nullptr) {
            scratch.clear();
            for (char c : line) {
                if (c != '\r') scratch.push_back(c);
            }
            line = scratch;
        }
        if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
        if (line.empty()) continue;
        if (DropCommentLines && line.front() == ';') continue;

        // A header needs '[' first and ']' last; "[]" gives a section with an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            if (duplicate) {
                ResolveDuplicate(duplicateOf, std::move(*duplicate));
                duplicate.reset();
            }
            std::string name(line.substr(1, line.size() - 2));
            int existing = sections_.IndexOf(name);
            // A repeated name is collected apart from the list and settled when the next header or
            // the end of the text comes.
            if (existing >= 0) {
                duplicate.emplace(std::move(name));
                duplicateOf = existing;
            } else {
                current = sections_.Add(std::move(name));
            }
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (current < 0 && !duplicate) continue;

        // With no cleanup option set, lines are stored exactly as read.
        if (!(TrimAroundEquals || StripValueQuotes || TrimTrailingControls ||
              DropLinesWithoutEquals)) {
            target().Append(line);
            continue;
        }
        std::string s(line);
        auto eq = s.find('=');
        // Example: "key \t= value" becomes "key=value", and eq moves to the new position of '='.
        if (TrimAroundEquals && eq != std::string::npos) {
            std::size_t a = eq;
            while (a > 0 && IsBlankOrTab(s[a - 1])) --a;
            std::size_t b = eq + 1;
            while (b < s.size() && IsBlankOrTab(s[b])) ++b;
            s = s.substr(0, a) + "=" + s.substr(b);
            eq = a;
        }
        // The value must open and close with the same quote, e.g. key="abc" gives key=abc and
        // key="" gives key=.
        if (StripValueQuotes && eq != std::string::npos && s.size() >= eq + 3) {
            char q = s[eq + 1];
            if ((q == '"' || q == '\'') && s.back() == q)
                s = s.substr(0, eq + 1) + s.substr(eq + 2, s.size() - eq - 3);
        }
        if (TrimTrailingControls) {
            while (!s.empty() && static_cast<unsigned char>(s.back()) < '!') s.pop_back();
        }
        if (DropLinesWithoutEquals && s.find('=') == std::string::npos) continue;
        if (s.empty()) continue;
        target().Append(s);
    }
    if (duplicate) ResolveDuplicate(duplicateOf, std::move(*duplicate));
}

void TSettingsFile::DiscardSections() {
    sections_.Clear();
    lastSection_ = 0;
    changed_ = false;
}

int TSettingsFile::FindSection(std::string_view section) const {
    return sections_.Find(section, lastSection_);
}

// A missing section is appended and becomes lastSection_; changed_ is not set here but by the
// caller once a line is added.
TSettingsSection& TSettingsFile::SectionForWrite(std::string_view section) {
    int index = FindSection(section);
    if (index < 0) {
        index = sections_.Add(std::string(section));
        lastSection_ = index;
    }
    return sections_.At(index);
}

TSettingsFile::KeyRef TSettingsFile::FindKey(std::string_view section, std::string_view key) const {
    KeyRef ref;
    ref.section = FindSection(section);
    if (ref.section >= 0) ref.line = sections_.At(ref.section).FindKey(key);
    return ref;
}

void TSettingsFile::DeleteKey(std::string_view section, std::string_view key) {
    KeyRef ref = FindKey(section, key);
    if (ref.line < 0) return;
    sections_.At(ref.section).Erase(static_cast<std::size_t>(ref.line));
    changed_ = true;
}

void TSettingsFile::EraseSection(std::string_view section) {
    int index = FindSection(section);
    if (index < 0) return;
    sections_.Delete(index);
    // Indices after the deleted section shift, so the hint goes back to the first section.
    lastSection_ = 0;
    changed_ = true;
}

// Makes two passes: the first sizes the buffer, the second fills it. The 6 per section counts "[",
// "]", the header's CRLF and the CRLF of the blank line after the section; e.g. "[A]" with one
// line "k=1" takes 1 + 6 + 3 + 2 = 12 bytes. Empty sections are skipped in both passes, so a
// section left without lines is not written.
std::string TSettingsFile::ContentText() const {
    std::size_t size = 0;
    for (int i = 0; i < sections_.Count(); ++i) {
        const auto& s = sections_.At(i);
        if (s.Empty()) continue;
        size += s.Name().size() + 6;
        for (std::size_t k = 0; k < s.Count(); ++k) size += s.Line(k).size() + 2;
    }
    std::string out;
    out.reserve(size);
    for (int i = 0; i < sections_.Count(); ++i) {
        const auto& s = sections_.At(i);
        if (s.Empty()) continue;
        out.append("[").append(s.Name()).append("]\r\n");
        for (std::size_t k = 0; k < s.Count(); ++k) out.append(s.Line(k)).append("\r\n");
        out.append("\r\n");
    }
    return out;
}

void TSettingsFile::UpdateFile() {
    // If the write throws, changed_ stays set; without a file name the flag is cleared and nothing
    // is written.
    if (changed_ && !fileName_.empty()) SaveFileAtomically(fileName_, ContentText());
    changed_ = false;
}

bool TSettingsFile::SectionExists(std::string_view section) const {
    return FindSection(section) >= 0;
}

std::string TSettingsFile::ReadLongString(std::string_view section, std::string_view key,
                                          std::string_view defaultValue) const {
    const int index = FindSection(section);
    if (index < 0) return std::string(defaultValue);
    auto [line, text] = sections_.At(index).FindKeyLine(key);
    if (line < 0) return std::string(defaultValue);
    // The value begins after the key and its '='; unlike ReadString, it is not cut to kMaxLine.
    return std::string(text.substr(key.size() + 1));
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const int index = FindSection(section);
    if (index < 0) return std::string(defaultValue);
    auto [line, text] = sections_.At(index).FindKeyLine(key);
    if (line < 0) return std::string(defaultValue);
    return std::string(text.substr(key.size() + 1, kMaxLine));
}

void TSettingsFile::GetStrings(std::vector<std::string>& lines) const {
    for (int i = 0; i < sections_.Count(); ++i) {
        const auto& s = sections_.At(i);
        if (s.Empty()) continue;
        lines.push_back("[" + s.Name() + "]");
        for (std::size_t k = 0; k < s.Count(); ++k) lines.emplace_back(s.Line(k));
        lines.emplace_back();
    }
}

// A missing or unparsable value gives the default, e.g. "abc" gives defaultValue and "0x10" gives
// 16.
int TSettingsFile::ReadInteger(std::string_view section, std::string_view key,
                               int defaultValue) const {
    std::string text = ReadString(section, key, "");
    return TextToInt(text).value_or(defaultValue);
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key,
                             bool defaultValue) const {
    // Any nonzero number reads as true; text such as "yes" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

TDateTime TSettingsFile::ReadDate(std::string_view section, std::string_view key,
                                  TDateTime d) const {
    std::string text = ReadString(section, key, "");
    // An empty value returns the default without trying to parse it, as do the float and time
    // readers below.
    return text.empty() ? d : TextToDate(text).value_or(d);
}

TDateTime TSettingsFile::ReadDateTime(std::string_view section, std::string_view key,
                                      TDateTime d) const {
    std::string text = ReadString(section, key, "");
    return text.empty() ? d : TextToDateTime(text).value_or(d);
}

double TSettingsFile::ReadFloat(std::string_view section, std::string_view key, double d) const {
    std::string text = ReadString(section, key, "");
    return text.empty() ? d : TextToFloat(text).value_or(d);
}

TDateTime TSettingsFile::ReadTime(std::string_view section, std::string_view key,
                                  TDateTime d) const {
    std::string text = ReadString(section, key, "");
    return text.empty() ? d : TextToTime(text).value_or(d);
}

void TSettingsFile::ReadSection(std::string_view section, std::vector<std::string>& names) const {
    int index = FindSection(section);
    if (index < 0) return;
    const TSettingsSection& s = sections_.At(index);
    for (std::size_t k = 0; k < s.Count(); ++k) {
        std::string_view key;
        // Only lines LineKey accepts as key lines contribute a name.
        if (!LineKey(s.Line(k), key)) continue;
        if (DropCommentLines && !key.empty() && key.front() == ';') continue;
        names.emplace_back(key);
    }
}

void TSettingsFile::ReadSections(std::vector<std::string>& names) const {
    // Clears names first, whereas ReadSection and ReadSectionValues append to what the caller
    // passes.
    names.clear();
    for (int i = 0; i < sections_.Count(); ++i) names.push_back(sections_.At(i).Name());
}

void TSettingsFile::ReadSectionValues(std::string_view section,
                                      std::vector<std::string>& lines) const {
    if (ClearBeforeSectionRead) lines.clear();
    int index = FindSection(section);
    if (index < 0) return;
    const TSettingsSection& s = sections_.At(index);
    for (std::size_t k = 0; k < s.Count(); ++k) lines.emplace_back(s.Line(k));
}

bool TSettingsFile::ValueExists(std::string_view section, std::string_view key) const {
    // With DropCommentLines set, a key starting with ';' is never reported as present.
    if (DropCommentLines && !key.empty() && key.front() == ';') return false;
    return FindKey(section, key).line >= 0;
}

// changed_ is set only when a line is added or its text differs, so writing back an unchanged
// value leaves the file untouched.
void TSettingsFile::WriteLine(std::string_view section, std::string_view key,
                              const std::string& line) {
    TSettingsSection& s = SectionForWrite(section);
    int index = s.FindKey(key);
    if (index < 0) {
        s.Append(line);
        changed_ = true;
    } else if (s.Line(static_cast<std::size_t>(index)) != line) {
        s.SetLine(static_cast<std::size_t>(index), line);
        changed_ = true;
    }
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    // An empty key with a section name or a value erases that section; with all three empty it
    // only writes pending changes.
    if (key.empty()) {
        if (!section.empty() || !value.empty()) {
            EraseSection(section);
        } else {
            UpdateFile();
        }
        return;
    }
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    // The whole "key=value" line is cut to kMaxLine, so a long value loses its tail.
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    WriteLine(section, key, line);
}

void TSettingsFile::WriteLongString(std::string_view section, std::string_view key,
                                    std::string_view value) {
    if (key.empty()) {
        WriteString(section, key, value);
        return;
    }
    std::string line;
    line.append(key).append("=").append(value);
    // Unlike WriteString, the line is not shortened.
    WriteLine(section, key, line);
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    // Stored as "1" or "0", which ReadBool reads back through ReadInteger.
    WriteString(section, key, value ? "1" : "0");
}
void TSettingsFile::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateToText(value));
}
void TSettingsFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateTimeToText(value));
}
void TSettingsFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatToText(value));
}
void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    // Written in decimal; ReadInteger also accepts the "$" and "0x" hexadecimal forms.
    WriteString(section, key, std::to_string(value));
}
void TSettingsFile::WriteTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, TimeToText(value));
}

}  // namespace tessaly
