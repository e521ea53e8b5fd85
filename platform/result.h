// What a call of the platform layer gives back: its value, or why it failed.
#pragma once

#include <utility>
#include <variant>

#include "platform/system_error.h"

namespace platform {

// The value of a call that gives nothing back but may fail.
struct Done {};

template <class T, class E = SystemError>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : value_(std::in_place_index<1>, std::move(error)) {}

  bool Ok() const { return value_.index() == 0; }
  explicit operator bool() const { return Ok(); }
  // Only when Ok().
  T& Value() { return std::get<0>(value_); }
  const T& Value() const { return std::get<0>(value_); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  // Only when not Ok().
  const E& Error() const { return std::get<1>(value_); }

 private:
  std::variant<T, E> value_;
};

using Status = Result<Done>;

}  // namespace platform
