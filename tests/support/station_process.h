// disktest-cli station running beside a test, told apart from the machine's own disks: it
// admits only loop devices over images in the test's folder, which the test attaches one by one
// to play cards put in.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"
#include "loop_device.h"

namespace disktest::testing {

class StationProcess {
 public:
  // Starts program's station in folder with args (--probe or --check ..., beyond the match of
  // the folder's images), its JSON and pictures in folder/json and folder/pictures, through
  // launcher (a command line that runs what follows it, such as strace's) when given, and
  // waits until it listens.
  StationProcess(const std::string& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& args,
                 const std::vector<std::string>& launcher = {});
  // Whether it is listening; its log says why not.
  bool Listening() const { return listening_; }
  // Attaches a loop device over image (in the folder) and waits until the station passed,
  // failed or stopped it; the device stays until the station object goes. Null, with Problem() set, when it could
  // not be attached or the station did not finish with it in time.
  const LoopDevice* PutIn(const std::filesystem::path& image,
                          LoopCaching caching = LoopCaching::Cached);
  // The same without waiting for the station.
  const LoopDevice* Attach(const std::filesystem::path& image,
                           LoopCaching caching = LoopCaching::Cached);
  // Waits until the station wrote text; false when it did not in time or ended first.
  bool WaitForText(const std::string& text);
  const std::string& Problem() const { return problem_; }
  bool LoopMissing() const { return loopMissing_; }
  // Sends signal and waits for the station's exit status.
  int EndWith(int signal);
  // Sends signal without waiting; WaitForExit then waits.
  void Signal(int signal) { process_->Signal(signal); }
  int WaitForExit();
  // The lines the station wrote about the disk at path, without their "[path] ".
  std::vector<std::string> LinesOf(const std::string& path) const;
  std::string Log() const { return process_->Log(); }
  std::filesystem::path JsonFolder() const { return folder_ / "json"; }
  std::filesystem::path PictureFolder() const { return folder_ / "pictures"; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<BackgroundProcess> process_;
  std::vector<std::unique_ptr<LoopDevice>> loops_;
  bool listening_ = false;
  bool loopMissing_ = false;
  std::string problem_;
};

}  // namespace disktest::testing
