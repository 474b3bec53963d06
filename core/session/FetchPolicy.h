#pragma once
// How hard the program tries to get a page or an item from the service, and how long it lets
// the service rest in between: every retry count and designed wait of the page road and of the
// item downloads, in one place. The waits are designed and go through the pacing clock; time
// limits are real time. Two bounds sit where they are applied: the browser, below the session,
// bounds a whole navigation by TPageBrowser::kPageTimeLimitSeconds (browser/PageBrowser.h), and
// every request of a run is bounded by the run's time-out (intTimeOut, or --timeout).

#include <cstddef>
#include <iterator>

namespace tessaly {

struct TFetchPolicy {
    // OpenURL: a navigation that leaves the browser where it was is tried again, six more times.
    int renavigations = 6;
    // A message page that links to the message itself stands in front of it (re-authorisation,
    // advertisement): it is fetched again, three fetches in all.
    int messageFetches = 3;
    // The accept button of an adult-content confirmation page is clicked at most twice.
    int acceptClicks = 2;
    // Every request of a photo (its view page, the high-resolution page, the picture) is tried
    // this many times, the time-out growing by photoTimeOutStepSeconds from one attempt to the
    // next.
    int photoAttempts = 6;
    int photoTimeOutStepSeconds = 20;

    int beforeNavigationMs = 500;    // OpenURL, before it navigates
    int betweenNavigationsMs = 500;  // OpenURL, before a navigation is tried again
    int extraWaitMs = 2000;          // OpenURL with its extra wait; after a login page loads
    int settleAfterClickMs = 2000;   // ClickAndWait: each of its settling waits
    int refreshSettleMs = 2000;      // ClickAndWait: a page that asks for a refresh
    int beforeLoginCheckMs = 500;    // FormLogin: before the address is judged
    int beforeMyGroupsMs = 500;      // GetMyGroups: before the first page
};

inline constexpr TFetchPolicy kFetchPolicy{};

// The designed waits after the first, second, ... throttled answer ("error 999") in a row, in
// seconds, for pages and items alike; the answer after the last wait ends the request as a
// failure.
inline constexpr int kThrottleWaits[] = {60, 120, 240, 480, 960};
inline constexpr std::size_t kThrottleRetries = std::size(kThrottleWaits);

}  // namespace tessaly
