// An output stream that hands each whole line it is given, without its line end, to a function:
// a command's own output told line by line through another face, as the live table prints and
// as the station shows a disk's lines.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace disktest::cli {

class LineStream : public std::ostream {
 public:
  // line hears each line on the thread that wrote it.
  explicit LineStream(std::function<void(const std::string&)> line);
  // A last line without its line end is handed on too.
  ~LineStream() override;
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::function<void(const std::string&)> line) : line_(std::move(line)) {}
    void Finish();

   protected:
    int_type overflow(int_type c) override;

   private:
    std::function<void(const std::string&)> line_;
    std::string pending_;
  };
  Buffer buffer_;
};

}  // namespace disktest::cli
