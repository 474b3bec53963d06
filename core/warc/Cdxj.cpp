/*
 * Builds the CDXJ index text for the records of a WARC file. SurtKey turns each address into its
 * sort key. CdxjLine writes key, timestamp and a JSON object of the entry's fields on one line.
 * CdxjText makes a line per entry, sorts the lines and joins them.
 */
#include "warc/Cdxj.h"

#include <algorithm>
#include <cstdio>

#include "text/TextUtils.h"

namespace tessaly {
namespace {

// Lower-cases byte by byte through unsigned char, so bytes above 0x7F never reach tolower as
// negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Appends `s` to `out` as a JSON string.
void AppendJson(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string SurtKey(const std::string& url) {
    std::string rest = url;
    std::string scheme;
    // Without "://" the scheme stays empty, so no port is dropped.
    if (const auto colon = rest.find("://"); colon != std::string::npos) {
        scheme = Lower(rest.substr(0, colon));
        rest.erase(0, colon + 3);
    }
    if (const auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    const auto slash = rest.find_first_of("/?");
    std::string host = Lower(slash == std::string::npos ? rest : rest.substr(0, slash));
    std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    // A query right after the host, as in "example.com?x", still gets a "/": "com,example)/?x".
    if (!path.empty() && path[0] == '?') path = "/" + path;
    if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            host.erase(colon);
    }
    if (StartsText("www.", host)) host.erase(0, 4);
    std::string key;
    const std::vector<std::string> labels = SplitAll(host, '.');
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        if (!key.empty()) key += ',';
        key += *it;
    }
    path = Lower(path);
    if (const auto q = path.find('?'); q != std::string::npos) {
        std::vector<std::string> args = SplitAll(path.substr(q + 1), '&');
        // Arguments are sorted as plain strings, so "b=2&a=1" and "a=1&b=2" give the same key.
        std::sort(args.begin(), args.end());
        std::string query;
        for (std::size_t i = 0; i < args.size(); ++i) query += (i == 0 ? "" : "&") + args[i];
        path = path.substr(0, q) + "?" + query;
    }
    return key + ")" + path;
}

std::string CdxjLine(const TCdxjEntry& e) {
    std::string line = SurtKey(e.url);
    // The address appears twice, in the key and in the JSON, hence twice its size plus room for
    // the other fields; only a size hint.
    line.reserve(line.size() + 2 * e.url.size() + e.filename.size() + 160);
    line.append(" ").append(e.timestamp).append(" {\"url\":");
    AppendJson(line, e.url);
    if (!e.mime.empty()) {
        line += ",\"mime\":";
        AppendJson(line, e.mime);
    }
    line += ",\"status\":";
    AppendJson(line, e.status);
    // The digest without its "sha1:", as the indexing tools write it.
    std::string_view digest = e.digest;
    if (StartsText("sha1:", e.digest)) digest.remove_prefix(5);
    line += ",\"digest\":";
    AppendJson(line, digest);
    // length and offset go out as quoted decimal strings, not JSON numbers.
    line.append(",\"length\":\"").append(std::to_string(e.length)).append("\"");
    line.append(",\"offset\":\"").append(std::to_string(e.offset)).append("\"");
    line += ",\"filename\":";
    AppendJson(line, e.filename);
    line += '}';
    return line;
}

std::string CdxjText(const std::vector<TCdxjEntry>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& e : entries) lines.push_back(CdxjLine(e));
    // Sorting whole lines in byte order puts the key first and then the 14-digit timestamp, so
    // entries with equal keys fall in time order.
    std::sort(lines.begin(), lines.end());
    std::size_t size = 0;
    // The total size is counted first so the text is allocated once.
    for (const auto& l : lines) size += l.size() + 1;
    std::string text;
    text.reserve(size);
    for (const auto& l : lines) text.append(l).append("\n");
    return text;
}

}  // namespace tessaly
