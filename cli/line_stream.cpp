/*
 * Gathers characters until a '\n' and then calls the function, so an empty line is handed on as an
 * empty string.
 */
#include "cli/line_stream.h"

namespace disktest::cli {

LineStream::LineStream(std::function<void(const std::string&)> line)
    : std::ostream(nullptr), buffer_(std::move(line)) {
  // buffer_ is built after the base, so it is attached here, which also clears the bad state a
  // null buffer leaves.
  rdbuf(&buffer_);
}

LineStream::~LineStream() { buffer_.Finish(); }

void LineStream::Buffer::Finish() {
  if (!pending_.empty()) line_(pending_);
  pending_.clear();
}

LineStream::Buffer::int_type LineStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (traits_type::to_char_type(c) == '\n') {
    line_(pending_);
    pending_.clear();
  } else {
    pending_ += traits_type::to_char_type(c);
  }
  return c;
}

}  // namespace disktest::cli
