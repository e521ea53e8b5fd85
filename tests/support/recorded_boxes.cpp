/*
 * Message boxes are appended under a mutex to one list, which Boxes copies and WaitFor searches.
 * The constructor installs the presenter and the destructor installs null in its place, so two of
 * these objects should not overlap.
 */
#include "recorded_boxes.h"

#include <algorithm>
#include <chrono>

namespace disktest::testing {

class RecordedBoxes::Presenter : public win::MessageBoxPresenter {
 public:
  void Show(const char* text, const char* caption) override {
    std::lock_guard lock(mutex);
    // A null caption is recorded as NoCaption, since a string cannot be made from null.
    boxes.push_back({text, caption != nullptr ? caption : NoCaption});
    shown.notify_all();
  }
  mutable std::mutex mutex;
  mutable std::condition_variable shown;
  std::vector<RecordedBox> boxes;
};

RecordedBoxes::RecordedBoxes() : presenter_(std::make_shared<Presenter>()) {
  win::InstallMessageBoxPresenter(presenter_);
}

RecordedBoxes::~RecordedBoxes() { win::InstallMessageBoxPresenter(nullptr); }

std::vector<RecordedBox> RecordedBoxes::Boxes() const {
  std::lock_guard lock(presenter_->mutex);
  return presenter_->boxes;
}

bool RecordedBoxes::WaitFor(const std::string& text, int timeoutMs) const {
  std::unique_lock lock(presenter_->mutex);
  // The list is searched before the first wait, so a box shown earlier counts too. The whole text
  // must match.
  return presenter_->shown.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(presenter_->boxes.begin(), presenter_->boxes.end(),
                       [&](const RecordedBox& box) { return box.text == text; });
  });
}

}  // namespace disktest::testing
