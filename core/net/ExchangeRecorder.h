#pragma once
// TExchangeRecorder: the web archive of a run. Observes the HTTP client's exchanges
// (net/ExchangeObserver.h) and writes each as a WARC request record and a response record
// joined by WARC-Concurrent-To (warc/WarcWriter.h), with the member's secrets left out:
//   - exchanges with the sign-in hosts (the login form, what it posts, the direct-login address
//     with the password in its query) are not recorded at all;
//   - the values of Cookie, Set-Cookie, Authorization and Proxy-Authorization, and a Referer
//     that names a sign-in host, are replaced by kWithheld.
// The answer's header lines are kept as received but for one: libcurl undoes the chunked
// transfer encoding, so Transfer-Encoding is kept as X-Orig-Transfer-Encoding (as the browser
// crawlers of the web-archiving community write it) and replay tools do not undo it again. The
// client asks for no content encoding, so a Content-Encoding is the body's own and stays.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/ExchangeObserver.h"
#include "warc/WarcWriter.h"

namespace tessaly {

inline constexpr const char* kWithheld = "[withheld]";

class TExchangeRecorder : public IExchangeObserver {
public:
    // `info`: the warcinfo fields of the run (the recorder adds what it leaves out).
    TExchangeRecorder(const std::string& warcFolder, TWarcFields info,
                      std::vector<std::string> signInHosts);
    [[nodiscard]] std::unique_ptr<IExchange> Begin(const TExchangeRequest& request,
                                                   std::string_view headers) override;
    // Closes the file of the moment (its index is written); later exchanges are not recorded.
    void Close() { writer_.Close(); }
    [[nodiscard]] std::string Failure() const { return writer_.Failure(); }
    [[nodiscard]] std::vector<std::string> Files() const { return writer_.Files(); }

    // A header block with the secrets withheld and Transfer-Encoding renamed.
    [[nodiscard]] std::string ArchivedHeaders(std::string_view block) const;
    [[nodiscard]] bool IsSignIn(const std::string& url) const;

private:
    std::vector<std::string> signInHosts_;
    TWarcWriter writer_;
};

// What the warcinfo record says of the secrets left out.
[[nodiscard]] std::string WithheldNote();

}  // namespace tessaly
