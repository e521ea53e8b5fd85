#include "cli/program_instance.h"

#include "platform/named_semaphore.h"
#include "platform/win_api.h"

namespace disktest::cli {

std::string RestartDecisionNote(RestartDecision decision, bool requestRestart) {
  switch (decision) {
    case RestartDecision::SoleInstance:
      return requestRestart
                 ? "restart step: no other instance is counted; restarting the machine"
                 : "restart step: no other instance is counted; a restart is due but not "
                   "requested (--no-restart)";
    case RestartDecision::OtherInstanceCounted:
      return "restart step: another instance is counted; no restart";
    case RestartDecision::NoSemaphore:
      return "restart step: the instance semaphore cannot be opened; no restart";
  }
  return {};
}

namespace {

// The platform's text for a system error, without its line end.
std::string SystemErrorText(win::DWORD code) {
  char* text = nullptr;
  const win::DWORD length = win::FormatMessageA(
      win::FORMAT_MESSAGE_ALLOCATE_BUFFER | win::FORMAT_MESSAGE_IGNORE_INSERTS |
          win::FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, code, win::LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "system error " + std::to_string(code);
  std::string result(text, length);
  win::LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

}  // namespace

std::string ProgramInstance::CountProblem() const {
  const win::DWORD error = counted_.Count().error;
  if (error == 0) return {};
  std::string folders;
  for (const std::string& folder : win::SemaphoreFolders()) {
    folders += (folders.empty() ? "" : ", ") + folder;
  }
  return "this instance cannot be counted in " + folders + " (" + SystemErrorText(error) +
         "); it does not run, as no restart step would see it";
}

ProgramInstance::ProgramInstance(const CliOptions& options,
                                 std::shared_ptr<TerminalOutput> output) {
  const bool requestRestart = !options.noRestart;
  restart_ = {requestRestart, [output, requestRestart](RestartDecision decision) {
                output->Note(RestartDecisionNote(decision, requestRestart));
              }};
}

}  // namespace disktest::cli
