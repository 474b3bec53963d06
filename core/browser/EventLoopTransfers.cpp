/*
 * Runs libcurl easy transfers through one multi handle driven by the Qt event loop. libcurl's
 * socket callback creates read and write notifiers for each socket, and its timer callback arms a
 * single-shot timer. Both feed Act, which calls curl_multi_socket_action and then collects
 * finished transfers. Perform registers a Running record, spins a local QEventLoop until Finish
 * quits it, and then takes the handle out again. A Perform nested in another's loop works because
 * each call has its own loop and record.
 */
#include "browser/EventLoopTransfers.h"

#include <curl/curl.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace tessaly {

TEventLoopTransfers::TEventLoopTransfers()
    : multi_(curl_multi_init()), timer_(std::make_unique<QTimer>()) {
    // A failed init throws, so every other member can assume a valid multi handle.
    if (multi_ == nullptr) throw std::runtime_error("cannot start the transfer engine");
    CURLM* m = static_cast<CURLM*>(multi_);
    // The callbacks' parameter types are the library's own (its handles are void, its sockets
    // int on this platform).
    static_assert(std::is_same_v<CURL, void>);
    static_assert(std::is_same_v<CURLM, void>);
    static_assert(std::is_same_v<curl_socket_t, int>);
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &OnSocket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &OnTimer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, this);
    timer_->setSingleShot(true);
    // When the timer expires, libcurl is told with CURL_SOCKET_TIMEOUT so it can process its
    // timeouts.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

TEventLoopTransfers::~TEventLoopTransfers() {
    // The running loops are quit and the notifiers dropped before the multi handle is cleaned up.
    AbortAll();
    watches_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The engine tells which sockets to watch for what; the notifiers call back into it.
int TEventLoopTransfers::OnSocket(void*, int socket, int what, void* self, void*) {
    auto& t = *static_cast<TEventLoopTransfers*>(self);
    if (what == CURL_POLL_REMOVE) {
        auto it = t.watches_.find(socket);
        if (it == t.watches_.end()) return 0;
        // A notifier may be the one whose signal is being delivered now: it goes later.
        for (auto* n : {it->second.read.release(), it->second.write.release()}) {
            if (n == nullptr) continue;
            n->setEnabled(false);
            n->deleteLater();
        }
        t.watches_.erase(it);
        return 0;
    }
    // operator[] creates an empty watch the first time a socket is reported.
    Watch& w = t.watches_[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    auto arm = [&](std::unique_ptr<QSocketNotifier>& n, QSocketNotifier::Type type, bool want,
                   int flag) {
        // A direction that is not wanted is only disabled, and its notifier is kept so it can be
        // enabled again.
        if (!want) {
            if (n) n->setEnabled(false);
            return;
        }
        if (!n) {
            n = std::make_unique<QSocketNotifier>(socket, type);
            QObject::connect(n.get(), &QSocketNotifier::activated,
                             [&t, socket, flag] { t.Act(socket, flag); });
        }
        n->setEnabled(true);
    };
    arm(w.read, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
    arm(w.write, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
    return 0;
}

int TEventLoopTransfers::OnTimer(void*, long timeoutMs, void* self) {
    auto& t = *static_cast<TEventLoopTransfers*>(self);
    // A negative timeout from libcurl means no timer is wanted.
    if (timeoutMs < 0) {
        t.timer_->stop();
    } else {
        // The clamp keeps the cast inside int. For example, 3,000,000,000 ms exceeds
        // 2,147,483,647, so the timer runs 86,400,000 ms instead.
        t.timer_->start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    }
    return 0;
}

void TEventLoopTransfers::Act(int socket, int flags) {
    int stillRunning = 0;
    curl_multi_socket_action(static_cast<CURLM*>(multi_), socket, flags, &stillRunning);
    CollectDone();
}

void TEventLoopTransfers::Finish(Running& r, int result) {
    // The done guard makes a later completion of an already aborted transfer a no-op, so the first
    // result stands.
    if (r.done) return;
    r.done = true;
    r.result = result;
    if (r.loop != nullptr) r.loop->quit();
}

void TEventLoopTransfers::CollectDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The finished easy handle is matched against every registered transfer.
        for (Running* r : running_) {
            if (r->easy == msg->easy_handle) Finish(*r, static_cast<int>(msg->data.result));
        }
    }
}

int TEventLoopTransfers::Perform(void* easyHandle) {
    CURL* easy = static_cast<CURL*>(easyHandle);
    QEventLoop loop;
    Running r{easyHandle, &loop};
    // A handle the multi handle refuses is never registered and returns CURLE_FAILED_INIT.
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    running_.push_back(&r);
    Act(CURL_SOCKET_TIMEOUT, 0);  // starts the request (resolving, connecting, sending)
    // A transfer that finished during the first Act skips the loop entirely.
    if (!r.done) loop.exec(QEventLoop::AllEvents);
    // The record is unregistered before the handle is removed, so no later CollectDone can reach
    // this stack object.
    running_.erase(std::find(running_.begin(), running_.end(), &r));
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    return r.result;
}

void TEventLoopTransfers::AbortAll() {
    // Finish only marks each transfer and quits its loop. Each Perform then removes its own handle
    // after its loop returns.
    for (Running* r : running_) Finish(*r, CURLE_ABORTED_BY_CALLBACK);
}

}  // namespace tessaly
