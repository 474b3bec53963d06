/*
 * Keeps every cookie in memory behind one mutex. It takes in Set-Cookie values, builds Cookie
 * headers from them and mirrors the persistent cookies into a tab-separated file. The constructor
 * loads the file and checks it line by line. TakeLocked parses one Set-Cookie value and replaces
 * any cookie with the same name, domain and path. SaveLocked rewrites the whole file from memory
 * after a change that touches a persistent cookie. Methods named …Locked run with mutex_ held, or
 * from the constructor before the store is shared. Session cookies (expires 0) exist only in
 * memory.
 */
#include "net/CookieStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string TrimView(std::string_view s) {
    return Trim(s);
}

// "Thu, 31-Dec-2037 23:59:59 GMT" and the other date forms cookies use.
std::int64_t ParseCookieDate(const std::string& text) {
    // The formats are tried in turn and the first that parses wins. setTimeSpec keeps the parsed
    // fields and reads them as UTC, as the literal "GMT" says. A year below 100 maps 70–99 to
    // 1970–1999 and 0–69 to 2000–2069. When no format fits the result is -1.
    for (const char* format : {"ddd, dd-MMM-yyyy hh:mm:ss 'GMT'", "ddd, dd MMM yyyy hh:mm:ss 'GMT'",
                               "dddd, dd-MMM-yy hh:mm:ss 'GMT'", "ddd, dd-MMM-yy hh:mm:ss 'GMT'"}) {
        QDateTime t =
            QDateTime::fromString(QString::fromLatin1(text.c_str()), QString::fromLatin1(format));
        if (t.isValid()) {
            t.setTimeSpec(Qt::UTC);
            if (t.date().year() < 100) t = t.addYears(t.date().year() < 70 ? 2000 : 1900);
            return t.toSecsSinceEpoch();
        }
    }
    return -1;
}

bool DomainMatches(const TCookie& c, const std::string& host) {
    if (c.hostOnly) return host == c.domain;
    return host == c.domain || (host.size() > c.domain.size() && EndsText("." + c.domain, host) &&
                                host[host.size() - c.domain.size() - 1] == '.');
}

bool PathMatches(const std::string& cookiePath, const std::string& path) {
    // Matches a prefix on whole segments. Cookie path "/a" matches "/a" and "/a/b" but not "/ab";
    // a cookie path ending in "/" matches any path it starts.
    if (cookiePath.empty() || path.rfind(cookiePath, 0) != 0) return false;
    return path.size() == cookiePath.size() || cookiePath.back() == '/' ||
           path[cookiePath.size()] == '/';
}

// What a cookie's fields may hold: what a line of the cookie file can carry and its reader
// takes back. Cookies received are held to the same, so that none is lost at the next start.
bool IsPrintable(std::string_view text, std::string_view also) {
    return std::all_of(text.begin(), text.end(), [&](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        // Rejects space, control bytes, DEL and the separators in `also`. Bytes above 127 pass.
        return u > 32 && u != 127 && also.find(ch) == std::string_view::npos;
    });
}
// Only lower-case letters, digits, "-", "." and "_" are allowed, so callers lower-case the domain
// first. No leading or trailing dot and no empty label are allowed.
bool IsCookieHost(std::string_view domain) {
    const bool hostChars = std::all_of(domain.begin(), domain.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
               ch == '_';
    });
    return !domain.empty() && hostChars && domain.front() != '.' && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}
bool IsCookiePath(std::string_view path) {
    return !path.empty() && path[0] == '/' && IsPrintable(path, ";");
}
bool IsCookieName(std::string_view name) {
    return !name.empty() && IsPrintable(name, ";=,");
}
bool IsCookieValue(std::string_view value) {
    return IsPrintable(value, ";");
}

}  // namespace

void TCookieStore::SplitUrl(std::string_view url, std::string& scheme, std::string& host,
                            std::string& path) {
    auto sep = url.find("://");
    scheme = sep == std::string_view::npos ? "http" : LowerCase(url.substr(0, sep));
    std::string_view rest = sep == std::string_view::npos ? url : url.substr(sep + 3);
    const auto slash = rest.find_first_of("/?#");
    host = LowerCase(rest.substr(0, slash));
    if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (const auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    path = slash == std::string_view::npos || rest[slash] != '/' ? "/"
                                                                 : std::string(rest.substr(slash));
    if (const auto q = path.find_first_of("?#"); q != std::string::npos) path.erase(q);
}

TCookieStore::TCookieStore(std::string fileName) : fileName_(std::move(fileName)) {
    Load();
}

TCookieStore& TCookieStore::Instance() {
    static std::mutex guard;
    static std::unique_ptr<TCookieStore> store;
    std::lock_guard lock(guard);
    // The file name is worked out again on each call. When the folder moves, a new store is built
    // from that folder's file, and the session cookies held by the old one are gone.
    const std::string file = PrivateStateFolder() + "cookies.txt";
    if (!store || store->FileName() != file) store = std::make_unique<TCookieStore>(file);
    return *store;
}

void TCookieStore::SetCookie(std::string_view url, std::string_view setCookie) {
    std::lock_guard lock(mutex_);
    // The file is written only when the cookie taken touched a persistent cookie.
    if (TakeLocked(url, setCookie)) SaveLocked();
}

void TCookieStore::SetCookies(std::string_view url, const std::vector<std::string>& setCookies) {
    std::lock_guard lock(mutex_);
    bool changed = false;
    // Uses `|=` rather than `||`, so every header is taken even after an earlier one changed the
    // store.
    for (const std::string& setCookie : setCookies) changed |= TakeLocked(url, setCookie);
    if (changed) SaveLocked();
}

bool TCookieStore::TakeLocked(std::string_view url, std::string_view setCookie) {
    std::string scheme, host, path;
    SplitUrl(url, scheme, host, path);
    TCookie c;
    std::vector<std::string> parts = SplitAll(setCookie, ';');
    if (parts.empty()) return false;
    const std::string first = parts[0];
    const auto eq = first.find('=');
    // A first part without "=" is not a cookie, and nothing changes.
    if (eq == std::string::npos) return false;
    c.name = TrimView(std::string_view(first).substr(0, eq));
    c.value = TrimView(std::string_view(first).substr(eq + 1));
    if (c.name.empty()) return false;
    // Without a Domain attribute the cookie stays host-only for the request host.
    c.domain = host;
    // The default path: the request path up to its last "/".
    const auto lastSlash = path.rfind('/');
    // Example: request path "/docs/list" gives "/docs"; "/list" and "/" both give "/".
    c.path = lastSlash == 0 || lastSlash == std::string::npos ? "/" : path.substr(0, lastSlash);
    std::int64_t maxAge = -1;
    bool hasMaxAge = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& attr = parts[i];
        const auto aeq = attr.find('=');
        // Attribute names are case-insensitive. An attribute without "=", such as Secure, gets an
        // empty value.
        const std::string key = LowerCase(TrimView(std::string_view(attr).substr(0, aeq)));
        const std::string value =
            aeq == std::string::npos ? "" : TrimView(std::string_view(attr).substr(aeq + 1));
        if (key == "domain" && !value.empty()) {
            std::string d = LowerCase(value);
            // A leading dot is ignored, so ".example.com" and "example.com" mean the same.
            if (d.front() == '.') d.erase(0, 1);
            // Only the host itself or a parent domain with at least one dot may be named.
            const bool parent = host == d || (host.size() > d.size() && EndsText("." + d, host));
            // Example: from host a.example.com, Domain=example.com is kept, while Domain=com or
            // Domain=other.org rejects the whole cookie.
            if (!parent || d.find('.') == std::string::npos) return false;
            c.domain = d;
            c.hostOnly = false;
        } else if (key == "path" && !value.empty() && value.front() == '/') {
            c.path = value;
        } else if (key == "expires" && !hasMaxAge) {
            const std::int64_t t = ParseCookieDate(value);
            // An unreadable date leaves a session cookie. Time 0 becomes 1 so that it does not
            // read as the session marker and counts as expired.
            if (t >= 0) c.expires = t == 0 ? 1 : t;
        } else if (key == "max-age") {
            hasMaxAge = true;
            // strtoll stops at the largest number; the expiry stops at the largest time.
            maxAge = std::strtoll(value.c_str(), nullptr, 10);
            const std::int64_t now = NowSeconds();
            // Zero, negative or non-numeric values give 1, which is already past. The sum is
            // capped rather than allowed to overflow. Example: Max-Age=3600 at now=1,000,000 gives
            // 1,003,600.
            c.expires = maxAge <= 0 ? 1
                        : maxAge > std::numeric_limits<std::int64_t>::max() - now
                            ? std::numeric_limits<std::int64_t>::max()
                            : now + maxAge;
        } else if (key == "secure") {
            c.secure = true;
        }
    }
    // Checked after parsing, with the same rules as ReadCookieLine, so a stored cookie can be
    // written to the file and read back.
    if (!IsCookieHost(c.domain) || !IsCookiePath(c.path) || !IsCookieName(c.name) ||
        !IsCookieValue(c.value))
        return false;
    // Found before the erase: replacing or deleting a persistent cookie changes the file, even
    // when the new cookie is a session cookie.
    const bool wasPersistent = std::any_of(cookies_.begin(), cookies_.end(), [&](const TCookie& o) {
        return o.name == c.name && o.domain == c.domain && o.path == c.path && o.expires != 0;
    });
    // Name, domain and path together identify a cookie. The new cookie is appended at the end, so
    // store order is the order of last setting.
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const TCookie& o) {
                                      return o.name == c.name && o.domain == c.domain &&
                                             o.path == c.path;
                                  }),
                   cookies_.end());
    const bool expired = c.expires != 0 && c.expires <= NowSeconds();
    // An empty value with a past date is how servers delete a cookie.
    if (!expired) cookies_.push_back(c);
    // Example: a session cookie replacing a session cookie returns false, and no save is done. An
    // expired cookie deleting a persistent one returns true.
    return c.expires != 0 || wasPersistent;
}

std::string TCookieStore::CookieHeader(std::string_view url) const {
    std::string scheme, host, path;
    SplitUrl(url, scheme, host, path);
    // One time for all the cookies. Expired cookies are skipped here, not removed, since the
    // method is const.
    const std::int64_t now = NowSeconds();
    std::lock_guard lock(mutex_);
    std::vector<const TCookie*> matches;
    for (const auto& c : cookies_) {
        if (c.expires != 0 && c.expires <= now) continue;
        if (c.secure && scheme != "https") continue;
        if (DomainMatches(c, host) && PathMatches(c.path, path)) matches.push_back(&c);
    }
    // Longer paths first, as browsers send them.
    std::stable_sort(matches.begin(), matches.end(), [](const TCookie* a, const TCookie* b) {
        // stable_sort keeps cookies with equal path lengths in store order, which is the order
        // they were last set.
        return a->path.size() > b->path.size();
    });
    std::string header;
    for (const TCookie* c : matches)
        header += (header.empty() ? "" : "; ") + c->name + "=" + c->value;
    return header;
}

void TCookieStore::EndBrowserSession() {
    // No save follows, since the file holds no session cookies.
    std::lock_guard lock(mutex_);
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [](const TCookie& c) { return c.expires == 0; }),
                   cookies_.end());
}

void TCookieStore::Clear() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
    // Writes a file with only the comment line, so the cookies are also gone at the next start.
    SaveLocked();
}

std::vector<TCookie> TCookieStore::Cookies() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller reads it without holding the lock.
    return cookies_;
}

void TCookieStore::DropExpiredLocked(std::int64_t now) {
    // In this file only Load calls it; elsewhere expired cookies are skipped when matching and
    // left in memory.
    cookies_.erase(
        std::remove_if(cookies_.begin(), cookies_.end(),
                       [now](const TCookie& c) { return c.expires != 0 && c.expires <= now; }),
        cookies_.end());
}

namespace {

// Why a line of the cookie file cannot be a cookie of this store ("" when it can), and the
// cookie it holds. The file is the program's own, but whatever it holds is checked: it may have
// been edited, damaged or written by another program.
std::string ReadCookieLine(std::string_view line, TCookie& c) {
    const std::vector<std::string> f = SplitAll(line, '\t');
    // The fields are domain, subdomain flag, path, secure flag, expiry, name and value, in the
    // order SaveLocked writes them.
    if (f.size() != 7) return "not seven fields";
    // A leading dot marks a domain cookie, and the flag in the second field must agree with it.
    c.hostOnly = f[0].empty() || f[0][0] != '.';
    c.domain = LowerCase(c.hostOnly ? f[0] : f[0].substr(1));
    if (!IsCookieHost(c.domain)) return "not a host name";
    if (f[1] != (c.hostOnly ? "FALSE" : "TRUE")) return "a subdomain flag that does not fit";
    if (!IsCookiePath(f[2])) return "not a path";
    c.path = f[2];
    if (f[3] != "TRUE" && f[3] != "FALSE") return "a secure flag that is neither TRUE nor FALSE";
    c.secure = f[3] == "TRUE";
    const std::string& expires = f[4];
    const auto [end, ec] =
        std::from_chars(expires.data(), expires.data() + expires.size(), c.expires);
    // from_chars must use the whole field and give a positive time. Expiry 0 would read as a
    // session cookie, so it is refused.
    if (expires.empty() || ec != std::errc() || end != expires.data() + expires.size() ||
        c.expires <= 0)
        return "not an expiry time";
    if (!IsCookieName(f[5])) return "not a cookie name";
    if (!IsCookieValue(f[6])) return "not a cookie value";
    c.name = f[5];
    c.value = f[6];
    return {};
}

}  // namespace

// The file holds the persistent cookies in the Netscape cookie-file format.
void TCookieStore::Load() {
    // An empty name means a store in memory only. A missing file gives no cookies and no skipped
    // lines.
    if (fileName_.empty()) return;
    std::ifstream in(fileName_);
    std::string line;
    // Every line is counted, comment and blank lines included, so the numbers match the file.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // Strips "\r" so that files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        TCookie c;
        const std::string why = ReadCookieLine(line, c);
        if (why.empty()) {
            cookies_.push_back(std::move(c));
        } else {
            skipped_.push_back("line " + std::to_string(number) + ": " + why);
        }
    }
    // Cookies that expired while the program was not running are dropped at once.
    DropExpiredLocked(NowSeconds());
}

void TCookieStore::SaveLocked() const {
    if (fileName_.empty()) return;
    // The whole file is rebuilt from memory each time and then replaces the old one.
    std::ostringstream out;
    out << "# Tessaly cookie store: the member's persistent cookies\n";
    for (const auto& c : cookies_) {
        // Session cookies are never written.
        if (c.expires == 0) continue;
        // A field with a tab or a line break would break the file's lines.
        if ((c.name + c.value + c.domain + c.path).find_first_of("\t\r\n") != std::string::npos)
            continue;
        out << (c.hostOnly ? "" : ".") << c.domain << '\t' << (c.hostOnly ? "FALSE" : "TRUE")
            << '\t' << c.path << '\t' << (c.secure ? "TRUE" : "FALSE") << '\t' << c.expires << '\t'
            << c.name << '\t' << c.value << '\n';
    }
    const auto slash = fileName_.rfind('/');
    // The parent folder is made first so that the file can be created in it.
    if (slash != std::string::npos) ForceDirectories(fileName_.substr(0, slash));
    // Created private first, so the atomic save (which keeps the mode) never exposes it.
    const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Only the creation with mode 0600 is needed here, so the descriptor is closed at once.
    if (fd >= 0) ::close(fd);
    try {
        SaveFileAtomically(fileName_, out.str());
    } catch (const EFileError&) {
        // The cookies stay in memory; only a restart would lose them.
    }
}

}  // namespace tessaly
