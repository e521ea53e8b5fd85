/*
 * Compares a lone argument with two options, prints the matching text and returns status 0; an
 * empty result tells the caller to go on to the window.
 */
#include "shell/information_request.h"

#include <string_view>

#include "core/program_version.h"

namespace disktest::shell {
namespace {

constexpr std::string_view helpText =
    "Usage: disktest [/SIZE]\n"
    "The disktest storage tests in a window: write the check file Chkfl.txt, verify it, read a\n"
    "target at random places and replay the trace log KubDiskTest.Log, in the current folder.\n"
    "\n"
    "Started with a size (a number with an optional unit letter k, m, g or t, after a blank\n"
    "and any slashes), it runs the unattended cycle: it writes the check file up to that size\n"
    "(or verifies it when it is there), verifies it without the system cache and restarts the\n"
    "machine when no other disktest runs.\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

std::optional<int> AnswerInformationRequest(int argc, const char* const* argv, std::ostream& out) {
  // argc counts the program's name, so 2 means one argument: with --help and a second word it is 3
  // and nothing is printed. The test also ensures that argv[1] is there to read.
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    out << helpText;
    return 0;
  }
  if (argument == "--version") {
    out << "disktest " << ProgramVersion << "\n";
    return 0;
  }
  return std::nullopt;
}

}  // namespace disktest::shell
