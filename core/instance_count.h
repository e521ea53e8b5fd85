// The count of running instances in the named semaphore that all of them share: 1 means one
// counted instance, 2 two or more.
#pragma once

#include "platform/win_types.h"

namespace disktest {

inline constexpr const char* InstanceSemaphoreName = "QX_DiskTest_Semap";
inline constexpr win::LONG InstanceCountMaximum = 2;

struct InstanceCount {
  win::HANDLE handle = 0;  // 0 when the semaphore could not be had
  bool accepted = false;   // whether this instance's addition was accepted
  // The system error when this instance could not be counted: no semaphore, or no room for its
  // addition anywhere. An addition refused because two are counted is no error.
  win::DWORD error = 0;
};

// At program start: opens or creates the semaphore (count 0) and adds this instance, which is
// refused once two are counted. When this fails the instance is hidden from every restart step,
// and the programs do not run.
InstanceCount CountInstance();

// At program exit: takes back an accepted count and closes the handle; nothing without one.
void UncountInstance(win::HANDLE handle, bool accepted);

// Counts the program from its construction to its end.
class CountedInstance {
 public:
  CountedInstance() : count_(CountInstance()) {}
  ~CountedInstance() { UncountInstance(count_.handle, count_.accepted); }
  CountedInstance(const CountedInstance&) = delete;
  CountedInstance& operator=(const CountedInstance&) = delete;

  const InstanceCount& Count() const { return count_; }

 private:
  InstanceCount count_;
};

}  // namespace disktest
