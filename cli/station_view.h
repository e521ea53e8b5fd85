// What the station shows of each disk: the lines about it, its progress and its verdict. Plain
// lines here; a live table can stand in for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace disktest::cli {

// How far a disk's test has come.
struct DiskProgress {
  std::string test;                 // "probe", "write", "verify"
  std::int64_t bytesDone = 0;
  std::int64_t bytesInAll = 0;      // 0: not known yet
  std::int64_t bytesPerSecond = 0;
};

// Called from the station's threads, one disk's calls in order.
class StationView {
 public:
  virtual ~StationView() = default;
  // A line of the station's own, of no disk.
  virtual void Said(const std::string& text) = 0;
  // A line about the disk at path.
  virtual void SaidOf(const std::string& path, const std::string& text) = 0;
  // The disk's test ("probe", "check") begins; its progress and verdict follow.
  virtual void Began(const std::string& path, const std::string& test) = 0;
  virtual void ProgressOf(const std::string& path, const DiskProgress& progress) = 0;
  // How often the tests' progress is told: a line each time comes seldom.
  virtual std::chrono::milliseconds ProgressEvery() const { return std::chrono::seconds(5); }
  // The disk's test is over: the verdict's first line and the test's exit status (0 passed,
  // 128 + N stopped by signal N, else failed).
  virtual void DoneWith(const std::string& path, const std::string& verdict, int status) = 0;
};

// "[/dev/sdb] text" lines on out, the last "passed: ", "FAILED: " or "stopped: " and the
// verdict, and the terminal's bell on bell (null: none) when a disk is done.
class PlainStationView : public StationView {
 public:
  PlainStationView(std::FILE* out, std::FILE* bell) : out_(out), bell_(bell) {}

  void Said(const std::string& text) override;
  void SaidOf(const std::string& path, const std::string& text) override;
  void Began(const std::string&, const std::string&) override {}
  void ProgressOf(const std::string& path, const DiskProgress& progress) override;
  void DoneWith(const std::string& path, const std::string& verdict, int status) override;

 private:
  void Line(const std::string& line);

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* bell_;
};

// "[/dev/sdb] text": a line about the disk at path.
std::string DiskLine(const std::string& path, const std::string& text);
// What the disk's line says at its end: "passed: ", "FAILED: " or "stopped: " and the verdict.
std::string OutcomeText(const std::string& verdict, int status);

// Where the bell rings: stderr when it is a terminal, else stdout when that is one, else none.
std::FILE* TerminalBell();

}  // namespace disktest::cli
