// A message-box presenter that records each box and answers OK at once; installed for the
// lifetime of the object.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace disktest::testing {

struct RecordedBox {
  std::string text;
  std::string caption;  // "(none)" for a box without a caption
  bool operator==(const RecordedBox&) const = default;
};

class RecordedBoxes {
 public:
  RecordedBoxes();
  ~RecordedBoxes();
  RecordedBoxes(const RecordedBoxes&) = delete;
  RecordedBoxes& operator=(const RecordedBoxes&) = delete;

  std::vector<RecordedBox> Boxes() const;
  // Waits until a box with text has been shown; false after timeoutMs.
  bool WaitFor(const std::string& text, int timeoutMs = 20000) const;

 private:
  class Presenter;
  std::shared_ptr<Presenter> presenter_;
};

inline constexpr const char* NoCaption = "(none)";

}  // namespace disktest::testing
