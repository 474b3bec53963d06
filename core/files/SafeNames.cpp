/*
 * Turns names from outside into file and folder names. Clean rewrites a fixed set of characters in
 * one pass. SafeSegment trims the name, blanks out delimiters and "..", and caps its length in
 * bytes. SafeFolderPath splits a service path on "/", URL-decodes each part, passes it through
 * MakeSafeFolderName and SafeSegment, and ends each part with "/".
 */
#include "files/SafeNames.h"

#include "text/TextUtils.h"
#include "text/UrlUtils.h"

namespace tessaly {
namespace {

// Each byte is looked at once, so the "%" written by one rule is never rewritten, and a "%"
// already in the name stays as it is. `backslash` makes "\" become "_" for file names; folder
// names keep it here, and SafeSegment turns it into "_" later.
std::string Clean(std::string_view name, bool backslash) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '<':
                out += "%3C";
                break;
            case ':':
                out += '_';
                break;
            case '\\':
                if (backslash) {
                    out += '_';
                } else {
                    out += c;
                }
                break;
            case '>':
                out += "%3E";
                break;
            case '*':
                out += "%2A";
                break;
            case '?':
                out += "%3F";
                break;
            case '"':
                out += "%22";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The length of the longest prefix of `text` of at most `limit` bytes that ends between two
// UTF-8 characters.
std::size_t CharBoundary(std::string_view text, std::size_t limit) {
    // Steps back while text[limit] is a UTF-8 continuation byte (10xxxxxx). Example: "aé" is 61 C3
    // A9; limit 2 falls on A9 and steps back to 1, which gives "a".
    if (limit >= text.size()) return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

}  // namespace

std::string CreateProperFilename(std::string_view name) {
    return Clean(name, true);
}

std::string MakeSafeFolderName(std::string_view name) {
    return Clean(name, false);
}

std::string WithoutDelimiters(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    }
    return out;
}

std::string SafeSegment(std::string_view name) {
    std::string out = ReplaceAllStr(WithoutDelimiters(Trim(name)), "..", "_");
    if (out.empty() || out == ".") return "_";
    if (out.size() <= kMaxNameBytes) return out;
    // The extension is the text from the last dot, when that dot is not the first byte and the
    // extension is 16 bytes or fewer with the dot. Only the stem is cut. Example: a 300-byte
    // "report….pdf" keeps a stem of at most 251 bytes plus ".pdf".
    const auto dot = out.rfind('.');
    const std::string ext =
        dot != std::string::npos && dot > 0 && out.size() - dot <= 16 ? out.substr(dot) : "";
    const std::string_view stem = std::string_view(out).substr(0, out.size() - ext.size());
    return std::string(stem.substr(0, CharBoundary(stem, kMaxNameBytes - ext.size()))) + ext;
}

std::string SafeFolderPath(std::string_view servicePath) {
    std::string out;
    std::size_t start = 0;
    // The `<=` makes the loop read the part after the last "/" too. Blank parts from leading,
    // trailing or doubled slashes are skipped, so "/Minutes//2004/" gives "Minutes/2004/".
    while (start <= servicePath.size()) {
        auto end = servicePath.find('/', start);
        if (end == std::string_view::npos) end = servicePath.size();
        const std::string_view part = servicePath.substr(start, end - start);
        // Decoding comes before cleaning, so an encoded "%2F" or ".." is still caught by the
        // cleaning steps.
        if (!Trim(part).empty()) out += SafeSegment(MakeSafeFolderName(UrlDecode(part))) + "/";
        start = end + 1;
    }
    return out;
}

}  // namespace tessaly
