/*
 * Checks the restart that may follow a verify without running one: the tests call
 * EnableShutdownPrivilege and RestartIfSoleInstance directly, then look at the boxes in the
 * recorded events and at the restart count. The fake host decides whether the privilege is
 * granted, the instances counted on it decide whether the restart is held back, and the policy
 * argument decides whether a restart is requested or the decision is just told. The last two tests
 * work without the fixture and pin the error texts and numbers and the host's say over the
 * permission.
 */
#include "core/restart_step.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "core/instance_count.h"
#include "fake_host.h"
#include "platform/error_texts.h"
#include "worker_harness.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

using platform::ErrorNumber;
using platform::ErrorText;
using platform::PostsError;
using platform::RestartError;
using testing::FakeHost;
using testing::NoCaption;
using testing::RecordedBox;

// The line end belongs to the system text, so the comparisons below fail if it is trimmed.
// NoCaption is part of the expected box too.
const RecordedBox notAllAssignedBox{
    "Not all privileges or groups referenced are assigned to the caller.\r\n", NoCaption};

// What surrounds the restart step at the end of a verify: a scratch directory holding the
// instance semaphores, the run's recorded events, a fake host and the restart count; no verify
// runs.
class RestartStep : public ::testing::Test {
 protected:
  int Restarts() const { return verify_.Restarts(); }

  testing::WorkerRun<VerifyWorker> verify_;
  // Both references point into verify_, so verify_ has to stay declared above them: members are
  // initialised in the order of their declaration.
  testing::RecordingEvents& events_ = *verify_.events;
  FakeHost& host_ = *verify_.host;
};

TEST_F(RestartStep, WithTheShutdownPrivilegeTheRestartIsRequestedWithoutABox) {
  EXPECT_EQ(EnableShutdownPrivilege(host_, events_), 0);
  RestartIfSoleInstance(host_, events_);
  EXPECT_EQ(Restarts(), 1);
  EXPECT_TRUE(events_.Boxes().empty());
}

// The refusal is shown twice because RestartIfSoleInstance tries for the privilege again by
// itself. A refusal (-2) does not end the step: the restart is still counted once.
TEST_F(RestartStep, WithoutThePrivilegeTheSystemTextIsShownAndTheRestartRequestedAllTheSame) {
  host_.shutdownCapability = false;
  EXPECT_EQ(EnableShutdownPrivilege(host_, events_), -2);
  EXPECT_EQ(events_.Boxes(), std::vector<RecordedBox>{notAllAssignedBox});
  RestartIfSoleInstance(host_, events_);
  EXPECT_EQ(events_.Boxes(), (std::vector<RecordedBox>{notAllAssignedBox, notAllAssignedBox}));
  EXPECT_EQ(Restarts(), 1);
}

// The first member of the policy switches the request off, and the callback still gets the
// decision. With the capability refused, any attempt at the privilege would leave a box, so the
// empty list shows that the step stops before it.
TEST_F(RestartStep, WithoutRestartRequestsTheDecisionIsOnlyTold) {
  host_.shutdownCapability = false;
  std::vector<RestartDecision> decisions;
  RestartIfSoleInstance(host_, events_,
                        {false, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::SoleInstance});
  EXPECT_EQ(Restarts(), 0);
  EXPECT_TRUE(events_.Boxes().empty()) << "the privilege is not touched";
  RestartIfSoleInstance(host_, events_);
  EXPECT_EQ(Restarts(), 1) << "the default policy requests the restart again";
}

// Two live counts mean that another instance exists; a single one is taken as the caller's own.
// The callback is told the decision in both cases, but the restart count moves only in the second.
TEST_F(RestartStep, AnotherCountedInstanceHoldsTheRestartBack) {
  std::optional<InstanceCount> first = CountInstance(host_);
  std::optional<InstanceCount> second = CountInstance(host_);
  ASSERT_TRUE(first->accepted && second->accepted);
  std::vector<RestartDecision> decisions;
  RestartIfSoleInstance(host_, events_,
                        {true, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::OtherInstanceCounted});
  EXPECT_EQ(Restarts(), 0);
  // Destroying the second InstanceCount gives its count back. The first stays alive, so the next
  // call finds one count and decides SoleInstance.
  second.reset();
  RestartIfSoleInstance(host_, events_,
                        {true, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions.back(), RestartDecision::SoleInstance);
  EXPECT_EQ(Restarts(), 1);
}

TEST_F(RestartStep, SystemErrorsShowTheirTextWithoutACaption) {
  ShowSystemError(events_, ErrorText(PostsError{PostsError::Kind::UnsafeFolder}));
  ShowSystemError(events_, ErrorText(RestartError{RestartError::Kind::NotPermitted}));
  EXPECT_EQ(events_.Boxes(),
            (std::vector<RecordedBox>{{"Access is denied.\r\n", NoCaption}, notAllAssignedBox}));
}

// The texts and numbers that the instance posts' and the restart's errors have always been shown
// with, in the boxes, in disktest-cli's lines and in the window program's "system error N".
TEST(ErrorTexts, EachErrorGivesTheTextAndNumberItWasShownWith) {
  using Kind = PostsError::Kind;
  struct Case {
    PostsError error;
    std::uint32_t number;
    const char* text;
  };
  // Several errors share one number: EMFILE and ENFILE give 4, ENOSPC and EDQUOT 112, and EACCES,
  // EPERM and UnsafeFolder 5. The number therefore cannot be turned back into the error. The rows
  // of the other kinds carry no errno.
  const Case cases[] = {
      {{Kind::System, ENOENT}, 2, "The system cannot find the file specified.\r\n"},
      {{Kind::System, ENOTDIR}, 3, "The system cannot find the path specified.\r\n"},
      {{Kind::System, EMFILE}, 4, "The system cannot open the file.\r\n"},
      {{Kind::System, ENFILE}, 4, "The system cannot open the file.\r\n"},
      {{Kind::System, EACCES}, 5, "Access is denied.\r\n"},
      {{Kind::System, EPERM}, 5, "Access is denied.\r\n"},
      {{Kind::System, ENOMEM}, 8,
       "Not enough memory resources are available to process this command.\r\n"},
      {{Kind::System, EROFS}, 19, "The media is write protected.\r\n"},
      {{Kind::System, ENOSPC}, 112, "There is not enough space on the disk.\r\n"},
      {{Kind::System, EDQUOT}, 112, "There is not enough space on the disk.\r\n"},
      {{Kind::System, ENAMETOOLONG}, 206, "The filename or extension is too long.\r\n"},
      {{Kind::System, ELOOP}, 1921, "The name of the file cannot be resolved by the system.\r\n"},
      {{Kind::System, EIO}, 1117,
       "The request could not be performed because of an I/O device error.\r\n"},
      {{Kind::System, EINTR}, 31, "A device attached to the system is not functioning.\r\n"},
      {{Kind::BadArguments}, 87, "The parameter is incorrect.\r\n"},
      {{Kind::UnsafeFolder}, 5, "Access is denied.\r\n"},
      {{Kind::NoFreeName}, 80, "The file exists.\r\n"},
      {{Kind::TooManyPosts}, 298, "Too many posts were made to a semaphore.\r\n"},
  };
  for (const Case& c : cases) {
    // Each check prints the other half of its row on failure, which tells rows with the same
    // number or text apart.
    EXPECT_EQ(ErrorNumber(c.error), c.number) << c.text;
    EXPECT_EQ(ErrorText(c.error), c.text) << c.number;
  }
  EXPECT_EQ(ErrorText(RestartError{RestartError::Kind::NotPermitted}), notAllAssignedBox.text);
  EXPECT_EQ(ErrorText(RestartError{RestartError::Kind::NoCommand}),
            "The request is not supported.\r\n");
}

// The permission is the host's that the step is given: two hosts side by side each answer for
// themselves.
TEST(RestartPermission, IsTheShutdownCapabilityTheHostTells) {
  // Both hosts report to the same events, so the single box at the end shows that the permitted
  // host added none.
  testing::RecordingEvents events;
  FakeHost permitted;
  FakeHost refused;
  refused.shutdownCapability = false;
  EXPECT_EQ(EnableShutdownPrivilege(permitted, events), 0);
  EXPECT_EQ(EnableShutdownPrivilege(refused, events), -2);
  EXPECT_EQ(events.Boxes(), std::vector<RecordedBox>{notAllAssignedBox});
}

}  // namespace
}  // namespace disktest
