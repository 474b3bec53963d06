/*
 * FetchItem downloads one item into its file with the caller's client. TCheckFor puts the item's
 * body check on the client for this call only. Each pass of the loop makes one request. Success,
 * cancellation and any failure that is not a throttled answer end the loop at once; a throttled
 * answer is waited out through Throttling until the retry budget is spent.
 */
#include "harvest/items/ItemTransfer.h"

#include "harvest/items/ItemCheck.h"
#include "harvest/site/Throttling.h"
#include "net/HttpClient.h"
#include "net/TransferFailure.h"

namespace tessaly {
namespace {

bool Cancelled(const THttpClient& client) {
    // A client without a cancel flag is never cancelled.
    return client.CancelFlag != nullptr && client.CancelFlag->load();
}

// The check belongs to this item only: the client goes on to other requests.
struct TCheckFor {
    TCheckFor(THttpClient& c, const TItemRequest& r) : client(c) {
        client.CheckBody = ItemCheck(r.name, r.picture);
    }
    // Runs on every exit from FetchItem, including an EFileError thrown by the file write, so a
    // later request never keeps this item's check.
    ~TCheckFor() { client.CheckBody = nullptr; }
    TCheckFor(const TCheckFor&) = delete;
    TCheckFor& operator=(const TCheckFor&) = delete;
    THttpClient& client;
};

}  // namespace

std::string ItemFailure(const THttpClient& client, int timeOut, const std::string& url) {
    return TransferFailure(client, timeOut) + " (" + url + ")";
}

TItemFetch FetchItem(THttpClient& client, const TItemRequest& request) {
    const TCheckFor check(client, request);
    client.Referer = request.referrer;
    client.TimeOut = request.timeOut;
    for (std::size_t throttled = 0;; ++throttled) {
        if (client.GetToFile(request.url, request.path)) return {TItemFetch::TResult::Saved, {}};
        if (Cancelled(client)) return {TItemFetch::TResult::Cancelled, {}};
        if (!IsThrottledAnswer(client))
            return {TItemFetch::TResult::Failed, ItemFailure(client, request.timeOut, request.url)};
        // throttled counts the throttled answers before this one. With kThrottleRetries at 2, say,
        // answers 1 and 2 are waited out with waits 0 and 1, and the third returns Failed as
        // throttled 3 times.
        if (throttled == kThrottleRetries)
            return {TItemFetch::TResult::Failed, ThrottledFailure(throttled + 1, request.url),
                    true};
        if (!WaitOutThrottle(throttled, client.CancelFlag))
            return {TItemFetch::TResult::Cancelled, {}};
    }
}

}  // namespace tessaly
