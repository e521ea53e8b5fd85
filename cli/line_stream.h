// An output stream whose every line goes to a function as it is ended, so that texts written
// for stderr can be shown as a disk's lines.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace disktest::cli {

class LineStream : public std::ostream {
 public:
  // line hears each line without its line break, on the thread that wrote it.
  explicit LineStream(std::function<void(const std::string&)> line);
  // A last line without its line break is handed on too.
  ~LineStream() override;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::function<void(const std::string&)> line) : line_(std::move(line)) {}
    void Flush();

   protected:
    int_type overflow(int_type c) override;

   private:
    std::function<void(const std::string&)> line_;
    std::string pending_;
  };
  Buffer buffer_;
};

}  // namespace disktest::cli
