// Hands calls to the UI thread, in the order they were made, until it is closed.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace disktest::shell {

class UiThreadQueue {
 public:
  // Made on the UI thread, after the application object.
  UiThreadQueue();
  // Closes the queue if that has not happened yet; on the UI thread, or after Close.
  ~UiThreadQueue();
  UiThreadQueue(const UiThreadQueue&) = delete;
  UiThreadQueue& operator=(const UiThreadQueue&) = delete;

  bool OnUiThread() const { return std::this_thread::get_id() == uiThread_; }
  // Queues call to run on the UI thread. Once the queue is closed the call is dropped (destroyed
  // without running, also when it was queued before) and the result is false.
  bool Post(std::function<void()> call);
  // Runs every call queued so far; UI thread only. Lets a call made on the UI thread keep its
  // place after the calls that other threads queued before it.
  void RunQueued();
  // Drops every queued call and every later one; UI thread only.
  void Close();

 private:
  const std::thread::id uiThread_;
  std::mutex mutex_;
  // The calls are queued events of this object; destroying it drops them.
  std::unique_ptr<QObject> receiver_;
};

}  // namespace disktest::shell
