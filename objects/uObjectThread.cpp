#include "objects/uObjectThread.h"

#include <chrono>

#include "objects/uObject.h"

namespace lumi {

TObjectThread::TObjectThread(TAnimObject& object) : FObject(object) {}

TObjectThread::~TObjectThread() {
  {
    std::lock_guard<std::mutex> l(FLock);
    FTerminated = true;
    FRunning = false;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TObjectThread::Resume() {
  std::lock_guard<std::mutex> l(FLock);
  if (FTerminated) return;
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
  FRunning = true;
  FWake.notify_all();
}

void TObjectThread::Suspend() {
  std::unique_lock<std::mutex> l(FLock);
  FRunning = false;
  FWake.notify_all();
  FWake.wait(l, [this] { return !FInStep; });
}

bool TObjectThread::Suspended() const {
  std::lock_guard<std::mutex> l(FLock);
  return !FRunning;
}

void TObjectThread::Execute() {
  std::unique_lock<std::mutex> l(FLock);
  while (!FTerminated) {
    if (!FRunning) {
      FWake.wait(l);
      continue;
    }
    FInStep = true;
    l.unlock();
    FObject.Animate();
    l.lock();
    FInStep = false;
    FWake.notify_all();
    FWake.wait_for(l, std::chrono::milliseconds(kStepSleepMs), [this] { return FTerminated || !FRunning; });
  }
}

}  // namespace lumi
