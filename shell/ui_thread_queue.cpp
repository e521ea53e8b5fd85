#include "shell/ui_thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace disktest::shell {

UiThreadQueue::UiThreadQueue()
    : uiThread_(std::this_thread::get_id()), receiver_(std::make_unique<QObject>()) {}

UiThreadQueue::~UiThreadQueue() { Close(); }

bool UiThreadQueue::Post(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  if (!receiver_) return false;
  QMetaObject::invokeMethod(receiver_.get(), std::move(call), Qt::QueuedConnection);
  return true;
}

void UiThreadQueue::RunQueued() {
  // Only the UI thread replaces receiver_, so reading it here needs no lock.
  if (receiver_) QCoreApplication::sendPostedEvents(receiver_.get(), QEvent::MetaCall);
}

void UiThreadQueue::Close() {
  std::unique_ptr<QObject> receiver;
  {
    std::lock_guard lock(mutex_);
    receiver = std::move(receiver_);
  }
  // Destroyed outside the lock: dropping a call may wake a thread that waits for its answer.
}

}  // namespace disktest::shell
