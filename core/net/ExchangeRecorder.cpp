/*
 * Records observed HTTP exchanges into a WARC archive. Begin skips exchanges with sign-in hosts,
 * masks credential headers in both header blocks and returns a TRecordedExchange. That object
 * spools the body while feeding two digests. At End, or when destroyed without End, it asks the
 * shared TWarcWriter to append a gzipped request record, a response record and an index entry for
 * the response. All exchanges begun by one recorder share its writer and its list of sign-in
 * hosts.
 */
#include "net/ExchangeRecorder.h"

#include <algorithm>

#include "text/TextUtils.h"
#include "text/UrlUtils.h"
#include "warc/WarcDigest.h"
#include "warc/WarcRecord.h"

namespace tessaly {
namespace {

std::string HostOf(const std::string& url) {
    std::string host = ParseURL(url).host;
    // Drops the port so that the host compares with the sign-in host names.
    if (const auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    return host;
}

// One exchange on its way into the archive: the request, the answer's head and its body.
class TRecordedExchange : public IExchange {
public:
    TRecordedExchange(TWarcWriter& writer, TExchangeRequest request, std::string head)
        : writer_(writer), request_(std::move(request)), head_(std::move(head)) {
        // The block digest covers the archived head plus every body piece. The payload digest
        // covers the body only.
        block_.Add(head_);
    }
    ~TRecordedExchange() override {
        // An exchange dropped without End is still recorded, marked as truncated.
        if (!ended_) End(false);
    }
    TRecordedExchange(const TRecordedExchange&) = delete;
    TRecordedExchange& operator=(const TRecordedExchange&) = delete;

    void Body(std::string_view piece) override {
        // After the spool has failed, further pieces are ignored. End then throws the stored
        // message inside the writer's callback, so no records are built for this exchange.
        if (!error_.empty()) return;
        try {
            body_.Append(piece);
        } catch (const std::exception& e) {
            error_ = e.what();
            return;
        }
        // The digests are fed only after the spool took the piece, so they match what is stored.
        block_.Add(piece);
        payload_.Add(piece);
    }

    void End(bool complete) override {
        // Set first so that the destructor never calls End a second time.
        ended_ = true;
        const std::string date = WarcDate(request_.sent);
        // Both ids exist before the callback, so each record can name the other in
        // WARC-Concurrent-To. Both records also share the send time as their date.
        const std::string requestId = NewWarcRecordId();
        const std::string responseId = NewWarcRecordId();
        // The writer supplies the warcinfo id of the file it writes to. Only the response member
        // carries an index entry.
        writer_.Append([&](const std::string& warcinfoId) {
            if (!error_.empty()) throw std::runtime_error(error_);
            std::vector<TWarcWriter::TMember> members(2);
            TWarcRecord request;
            request.type = "request";
            request.id = requestId;
            request.date = date;
            request.contentType = "application/http; msgtype=request";
            // The request block is the archived header block followed by the sent body, and its
            // digest is taken over exactly that.
            request.head = request_.headers + request_.body;
            TWarcDigest requestDigest;
            requestDigest.Add(request.head);
            request.fields = {{"WARC-Target-URI", request_.url},
                              {"WARC-Warcinfo-ID", warcinfoId},
                              {"WARC-Concurrent-To", responseId}};
            if (!request_.ip.empty()) request.fields.emplace_back("WARC-IP-Address", request_.ip);
            request.fields.emplace_back("WARC-Block-Digest", requestDigest.Text());
            GzipRecord(request, members[0].bytes);

            TWarcRecord response;
            response.type = "response";
            response.id = responseId;
            response.date = date;
            response.contentType = "application/http; msgtype=response";
            response.head = head_;
            response.body = &body_;
            const std::string payloadDigest = payload_.Text();
            response.fields = {{"WARC-Target-URI", request_.url},
                               {"WARC-Warcinfo-ID", warcinfoId},
                               {"WARC-Concurrent-To", requestId}};
            if (!request_.ip.empty()) response.fields.emplace_back("WARC-IP-Address", request_.ip);
            response.fields.emplace_back("WARC-Block-Digest", block_.Text());
            response.fields.emplace_back("WARC-Payload-Digest", payloadDigest);
            // An answer whose body was refused, judged unwanted or broke off.
            if (!complete) response.fields.emplace_back("WARC-Truncated", "unspecified");
            GzipRecord(response, members[1].bytes);

            TCdxjEntry entry;
            entry.url = request_.url;
            entry.timestamp = IndexTimestamp(date);
            entry.digest = payloadDigest;
            // The status is the three characters after the first space of the status line, so
            // "HTTP/1.1 404 Not Found" gives "404". A line without a space gives "".
            const auto lineEnd = head_.find("\r\n");
            const std::string status = head_.substr(0, lineEnd);
            const auto sp = status.find(' ');
            entry.status = sp == std::string::npos ? "" : status.substr(sp + 1, 3);
            entry.mime = MimeOf(head_);
            members[1].index = std::move(entry);
            return members;
        });
    }

private:
    // The media type of the answer's Content-Type, without parameters, in lower case.
    static std::string MimeOf(std::string_view head) {
        // Scans lines split on "\n" and uses the first Content-Type. Example: "Content-Type:
        // Text/HTML; charset=utf-8" gives "text/html". With no Content-Type the result is "".
        std::size_t at = 0;
        while (at < head.size()) {
            auto end = head.find('\n', at);
            end = end == std::string_view::npos ? head.size() : end;
            const std::string_view line = head.substr(at, end - at);
            at = end + 1;
            const auto colon = line.find(':');
            if (colon == std::string_view::npos ||
                !SameText(Trim(line.substr(0, colon)), "Content-Type"))
                continue;
            std::string mime = Trim(line.substr(colon + 1));
            mime = Trim(mime.substr(0, mime.find(';')));
            std::transform(mime.begin(), mime.end(), mime.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return mime;
        }
        return {};
    }

    TWarcWriter& writer_;
    TExchangeRequest request_;
    std::string head_;
    TWarcSpool body_;
    TWarcDigest block_, payload_;
    std::string error_;
    bool ended_ = false;
};

}  // namespace

// Goes into the warcinfo record, so readers of the archive know which values were masked.
std::string WithheldNote() {
    return std::string(
               "the sign-in exchanges are not recorded; the values of the Cookie, "
               "Set-Cookie, Authorization and Proxy-Authorization headers, and a Referer "
               "naming a sign-in page, are replaced by ") +
           kWithheld;
}

TExchangeRecorder::TExchangeRecorder(const std::string& warcFolder, TWarcFields info,
                                     std::vector<std::string> signInHosts)
    : signInHosts_(std::move(signInHosts)), writer_(warcFolder, [&info] {
          info.emplace_back("withheld", WithheldNote());
          info.emplace_back("transfer-encoding",
                            "bodies are stored without the chunked transfer encoding, which the "
                            "HTTP library undid; the header is kept as X-Orig-Transfer-Encoding");
          return std::move(info);
      }()) {}

bool TExchangeRecorder::IsSignIn(const std::string& url) const {
    const std::string host = HostOf(url);
    // Hosts are compared case-insensitively and without ports. An empty entry in the list never
    // matches.
    return std::any_of(signInHosts_.begin(), signInHosts_.end(),
                       [&](const std::string& h) { return !h.empty() && SameText(h, host); });
}

// Works line by line and keeps each line's own ending. Continuation lines and lines without a
// colon, such as the status line and the blank line, pass unchanged.
std::string TExchangeRecorder::ArchivedHeaders(std::string_view block) const {
    std::string out;
    out.reserve(block.size() + 32);
    std::size_t at = 0;
    while (at < block.size()) {
        auto end = block.find('\n', at);
        end = end == std::string_view::npos ? block.size() : end + 1;
        const std::string_view line = block.substr(at, end - at);
        at = end;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || line[0] == ' ' || line[0] == '\t') {
            out += line;
            continue;
        }
        const std::string_view name = line.substr(0, colon);
        // The line's original "\r\n" or "\n", so a masked line ends as the original did.
        const std::string_view eol = line.substr(line.find_last_not_of("\r\n") + 1);
        if (SameText(name, "Cookie") || SameText(name, "Set-Cookie") ||
            SameText(name, "Authorization") || SameText(name, "Proxy-Authorization") ||
            (SameText(name, "Referer") && IsSignIn(Trim(line.substr(colon + 1))))) {
            out.append(name).append(": ").append(kWithheld).append(eol);
        } else if (SameText(name, "Transfer-Encoding")) {
            // Only the name changes; ": value" and the line end are kept, as the transfer-encoding
            // note in the warcinfo record says.
            out.append("X-Orig-Transfer-Encoding").append(line.substr(colon));
        } else {
            out += line;
        }
    }
    return out;
}

std::unique_ptr<IExchange> TExchangeRecorder::Begin(const TExchangeRequest& request,
                                                    std::string_view headers) {
    // Null tells the client not to observe this exchange at all, so nothing of a sign-in reaches
    // the archive.
    if (IsSignIn(request.url)) return nullptr;
    // A copy, since the request is only borrowed. Both header blocks are masked before any byte
    // reaches the writer.
    TExchangeRequest kept = request;
    kept.headers = ArchivedHeaders(request.headers);
    return std::make_unique<TRecordedExchange>(writer_, std::move(kept), ArchivedHeaders(headers));
}

}  // namespace tessaly
