#pragma once
// What the HTTP client shows of its exchanges to an observer (the web archive's recorder): for
// every hop of a request (each redirect is one) the request as it was sent, then the answer's
// header block and body as they arrive, then how it ended. The client asks the observer when
// the answer's headers are in, so an exchange that never got an answer is not shown.
//
// The observer of the run is set for the process (SetExchangeObserver) and reaches every client
// that does not opt out (THttpClient::Observed), on whatever thread it runs.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

struct TExchangeRequest {
    std::string url;
    std::string method;
    std::string headers;  // the header block as sent, ending in the blank line
    std::string body;     // what a POST sent
    std::chrono::system_clock::time_point sent;
    std::string ip;  // of the server (or proxy) the request went to
};

// One answer as it arrives; destroyed without End, the answer was abandoned part way.
class IExchange {
public:
    virtual ~IExchange() = default;
    virtual void Body(std::string_view piece) = 0;
    // `complete`: the whole body was read.
    virtual void End(bool complete) = 0;
};

class IExchangeObserver {
public:
    virtual ~IExchangeObserver() = default;
    // `headers`: the answer's header block as received, from the status line to the blank line.
    // Null: this exchange is not observed.
    [[nodiscard]] virtual std::unique_ptr<IExchange> Begin(const TExchangeRequest& request,
                                                           std::string_view headers) = 0;
};

// The observer of the run (null: none). A client takes it when a request starts.
void SetExchangeObserver(std::shared_ptr<IExchangeObserver> observer);
[[nodiscard]] std::shared_ptr<IExchangeObserver> ExchangeObserver();

}  // namespace tessaly
