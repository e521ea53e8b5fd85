#include "core/restart_step.h"

#include <gtest/gtest.h>

#include "core/instance_count.h"
#include "fake_services.h"
#include "platform/named_semaphore.h"
#include "platform/restart_standin.h"
#include "platform/win_api.h"
#include "recorded_boxes.h"
#include "worker_harness.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

using testing::FakeServices;
using testing::NoCaption;
using testing::RecordedBox;
using testing::RecordedBoxes;

const RecordedBox notAllAssignedBox{
    "Not all privileges or groups referenced are assigned to the caller.\r\n", NoCaption};

// What surrounds the restart step at the end of a verify: a scratch directory holding the
// instance semaphores, recorded boxes, fake services and the restart count; no verify runs.
class RestartStep : public ::testing::Test {
 protected:
  int Restarts() const { return verify_.Restarts(); }

  testing::WorkerRun<VerifyWorker> verify_;
  const RecordedBoxes& boxes_ = verify_.boxes;
  FakeServices& services_ = verify_.services;
};

TEST_F(RestartStep, WithTheShutdownPrivilegeTheRestartIsRequestedWithoutABox) {
  EXPECT_EQ(EnableShutdownPrivilege(), 0);
  RestartIfSoleInstance();
  EXPECT_EQ(Restarts(), 1);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(RestartStep, WithoutThePrivilegeTheSystemTextIsShownAndTheRestartRequestedAllTheSame) {
  services_.shutdownCapability = false;
  EXPECT_EQ(EnableShutdownPrivilege(), -2);
  EXPECT_EQ(boxes_.Boxes(), std::vector<RecordedBox>{notAllAssignedBox});
  RestartIfSoleInstance();
  EXPECT_EQ(boxes_.Boxes(), (std::vector<RecordedBox>{notAllAssignedBox, notAllAssignedBox}));
  EXPECT_EQ(Restarts(), 1);
}

TEST_F(RestartStep, WithoutRestartRequestsTheDecisionIsOnlyTold) {
  services_.shutdownCapability = false;
  std::vector<RestartDecision> decisions;
  RestartIfSoleInstance({false, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::SoleInstance});
  EXPECT_EQ(Restarts(), 0);
  EXPECT_TRUE(boxes_.Boxes().empty()) << "the privilege is not touched";
  RestartIfSoleInstance();
  EXPECT_EQ(Restarts(), 1) << "the default policy requests the restart again";
}

TEST_F(RestartStep, AnotherCountedInstanceHoldsTheRestartBack) {
  const InstanceCount first = CountInstance();
  const InstanceCount second = CountInstance();
  ASSERT_TRUE(first.accepted && second.accepted);
  std::vector<RestartDecision> decisions;
  RestartIfSoleInstance({true, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::OtherInstanceCounted});
  EXPECT_EQ(Restarts(), 0);
  UncountInstance(second.handle, second.accepted);
  RestartIfSoleInstance({true, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions.back(), RestartDecision::SoleInstance);
  EXPECT_EQ(Restarts(), 1);
  UncountInstance(first.handle, first.accepted);
}

TEST_F(RestartStep, SystemErrorsShowTheLayersTextWithoutACaption) {
  ShowSystemError(win::ERROR_ACCESS_DENIED);
  ShowSystemError(123456);
  EXPECT_EQ(boxes_.Boxes(), (std::vector<RecordedBox>{{"Access is denied.\r\n", NoCaption},
                                                      {"System error 123456.", NoCaption}}));
}

TEST(Privileges, TheTokenCallsCheckWhatTheyAreGiven) {
  FakeServices services;
  win::HANDLE token = 0;
  EXPECT_FALSE(win::OpenProcessToken(1234, win::TOKEN_ADJUST_PRIVILEGES, &token));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);

  win::LUID luid;
  EXPECT_FALSE(win::LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NO_SUCH_PRIVILEGE);
  ASSERT_TRUE(win::LookupPrivilegeValueA(nullptr, win::SE_SHUTDOWN_NAME, &luid));

  win::TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0] = {luid, win::SE_PRIVILEGE_ENABLED};
  ASSERT_TRUE(win::OpenProcessToken(win::GetCurrentProcess(), win::TOKEN_QUERY, &token));
  EXPECT_FALSE(win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(win::CloseHandle(token));

  ASSERT_TRUE(win::OpenProcessToken(win::GetCurrentProcess(),
                                    win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY, &token));
  EXPECT_TRUE(win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  services.shutdownCapability = false;
  EXPECT_TRUE(win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_ALL_ASSIGNED);
  privileges.Privileges[0].Luid = {0, 0};
  services.shutdownCapability = true;
  EXPECT_TRUE(win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_ALL_ASSIGNED) << "an unknown privilege";
  EXPECT_TRUE(win::CloseHandle(token));
}

}  // namespace
}  // namespace disktest
