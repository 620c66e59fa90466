#pragma once
// A process-wide hook that one thread may set while others call it: the message sink, the
// object picture loader. Set replaces the function under a lock; Get answers a copy taken
// under the same lock, so the caller runs it without holding the lock (a hook may take its
// time, show a window, or set another hook) and a Set meanwhile never pulls the function
// out from under it. An empty function stands for "none installed".
#include <functional>
#include <mutex>
#include <utility>

namespace lumi {

template <class Signature>
class TGuardedFunction {
public:
  using TFunction = std::function<Signature>;

  void Set(TFunction f) {
    std::lock_guard<std::mutex> l(FLock);
    FFunction = std::move(f);
  }
  TFunction Get() const {
    std::lock_guard<std::mutex> l(FLock);
    return FFunction;
  }

private:
  mutable std::mutex FLock;
  TFunction FFunction;
};

}  // namespace lumi
