/*
 * Keeps the process's exchange observer in a static shared_ptr guarded by its own mutex. The
 * getter returns a copy, so a caller keeps its observer alive even if another is set meanwhile.
 */
#include "net/ExchangeObserver.h"

#include <mutex>

namespace tessaly {
namespace {

std::mutex& ObserverMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<IExchangeObserver>& TheObserver() {
    static std::shared_ptr<IExchangeObserver> observer;
    return observer;
}

}  // namespace

void SetExchangeObserver(std::shared_ptr<IExchangeObserver> observer) {
    const std::lock_guard lock(ObserverMutex());
    TheObserver() = std::move(observer);
}

std::shared_ptr<IExchangeObserver> ExchangeObserver() {
    const std::lock_guard lock(ObserverMutex());
    return TheObserver();
}

}  // namespace tessaly
