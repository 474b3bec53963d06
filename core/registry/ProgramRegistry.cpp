/*
 * Reads and writes the program's own values directly under reg::kKey in the current user's hive,
 * through the thread's registry store. Small typed helpers turn a missing or mistyped value into
 * an empty string, an absent flag or a fallback, so every reader has a defined result. The login
 * is stored scrambled, the password only when NoPass allows it, and the download section and the
 * update-check date are converted to and from their stored codings.
 */
#include "registry/ProgramRegistry.h"

#include <bit>

#include "platform/RegistryStore.h"
#include "registry/RegistryLayout.h"
#include "settings/DownloadSections.h"
#include "text/Scramble.h"

namespace tessaly {
namespace {

std::optional<RegValue> Read(const char* name) {
    return ThreadRegistry().ReadValue(RegRoot::CurrentUser, reg::kKey, name);
}

void Write(const char* name, const RegValue& value) {
    ThreadRegistry().WriteValue(RegRoot::CurrentUser, reg::kKey, name, value);
}

std::string ReadText(const char* name) {
    auto v = Read(name);
    return v && v->IsString() ? v->data : std::string();
}

// A missing value or one that is not a DWORD gives no flag; any non-zero DWORD reads as true.
std::optional<bool> ReadFlag(const char* name) {
    auto v = Read(name);
    if (!v) return std::nullopt;
    auto n = v->AsDword();
    if (!n) return std::nullopt;
    return *n != 0;
}

}  // namespace

void MarkStartValue() {
    // Writes only when the stored text differs, so repeated calls leave the registry untouched.
    if (ReadText(reg::kStartValue) != reg::kStartValueData)
        Write(reg::kStartValue, RegValue::String(reg::kStartValueData));
}

void StoreUserName(const std::string& userName) {
    Write(reg::kUMask, RegValue::String(ScrambleText(userName, kUserNameScrambleKey)));
}

std::string StoredUserName() {
    return UnscrambleText(ReadText(reg::kUMask), kUserNameScrambleKey);
}

bool PasswordStoringAllowed() {
    // A missing NoPass value forbids storing, just as a non-zero one does.
    auto noPass = ReadFlag(reg::kNoPass);
    return noPass.has_value() && !*noPass;
}

bool StorePassword(const std::string& password) {
    if (!PasswordStoringAllowed()) return false;
    Write(reg::kPersistence, RegValue::String(ScrambleText(password, kPasswordScrambleKey)));
    return true;
}

std::string StoredPassword() {
    return UnscrambleText(ReadText(reg::kPersistence), kPasswordScrambleKey);
}

std::uint32_t SectionToDLMode(std::uint8_t section) {
    // A code that is no section is stored as the attachments are: it reads back the same way.
    return SectionInfo(SectionOfCode(section).value_or(TSection::Attachments)).dlMode;
}

std::uint8_t DLModeToSection(std::optional<std::uint32_t> mode) {
    // The first offered section in kSections with that coding wins. A missing mode never equals a
    // coding, so it falls through to kFallbackSection, as does the coding of a section that is not
    // offered.
    for (const TSectionInfo& s : kSections)
        if (mode == s.dlMode && Offered(s.section)) return s.code;
    return SectionCode(kFallbackSection);
}

void WriteDLMode(std::uint8_t section) {
    Write(reg::kDLMode, RegValue::Dword(SectionToDLMode(section)));
}

std::uint8_t ReadDLMode() {
    auto v = Read(reg::kDLMode);
    return DLModeToSection(v ? v->AsDword() : std::nullopt);
}

bool ReadUseCache() {
    return ReadFlag(reg::kUseCache).value_or(false);
}
void WriteUseCache(bool useCache) {
    Write(reg::kUseCache, RegValue::Dword(useCache ? 1u : 0u));
}

std::optional<TDateTime> ReadUpdatedCheckedOn() {
    auto v = Read(reg::kUpdatedCheckedOn);
    // Anything other than exactly 8 bytes gives no date. Byte 0 is the lowest, so the loop runs
    // from the last byte to the first to rebuild the 64-bit pattern of the double.
    if (!v || v->data.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(v->data[static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

void WriteUpdatedCheckedOn(TDateTime when) {
    auto bits = std::bit_cast<std::uint64_t>(when);
    std::string bytes(8, '\0');
    // Same byte order as the reader: byte i holds bits 8*i to 8*i+7.
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    Write(reg::kUpdatedCheckedOn, RegValue::Binary(std::move(bytes)));
}

bool ReadOldFormat() {
    return ReadFlag(reg::kOldFormat).value_or(false);
}

}  // namespace tessaly
