/*
 * Ties the count of this instance and its restart policy to the life of one object, and words what
 * comes of them. The constructor sets up both, and the policy's callback sends each restart
 * decision to the output as a note. CountProblem explains a failed count and is empty when there
 * was none.
 */
#include "cli/program_instance.h"

#include "platform/error_texts.h"

namespace disktest::cli {

// The flag changes the wording for a sole instance only; the other two decisions restart nothing
// either way.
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

// The system text of an error, without its line end.
std::string OneLineText(const platform::PostsError& error) {
  // The loop below strips each trailing line-end character, so that the text fits between the
  // parentheses in CountProblem; its test for empty keeps back() off an empty string.
  std::string text = platform::ErrorText(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string ProgramInstance::CountProblem() const {
  const std::optional<platform::PostsError>& error = counted_.Count().error;
  if (!error) return {};
  std::string folders;
  for (const std::string& folder : postsFolders_) {
    // The comma goes before each folder but the first, so /a and /b give "/a, /b".
    folders += (folders.empty() ? "" : ", ") + folder;
  }
  return "this instance cannot be counted in " + folders + " (" + OneLineText(*error) +
         "); it does not run, as no restart step would see it";
}

ProgramInstance::ProgramInstance(const CliOptions& options,
                                 std::shared_ptr<TerminalOutput> output, platform::Host& host)
    : postsFolders_(host.InstancePostsFolders()), counted_(host) {
  const bool requestRestart = !options.noRestart;
  // The callback holds the shared pointer by value, so the output lives as long as any copy of the
  // policy that can still call it.
  restart_ = {requestRestart, [output, requestRestart](RestartDecision decision) {
                output->Note(RestartDecisionNote(decision, requestRestart));
              }};
}

}  // namespace disktest::cli
