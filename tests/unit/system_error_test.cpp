/*
 * Checks the tables that tie an ErrorKind to its number and its message text, and the step from an
 * errno to a SystemError.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(SystemError, EachKindKeepsItsNumberAndText) {
  EXPECT_EQ(NumberText(ErrorNumber(ErrorKind::NotAllAssigned)),
            "Not all privileges or groups referenced are assigned to the caller.\r\n");
  EXPECT_EQ(ErrorNumber(ErrorKind::InUseElsewhere), 32u);
  EXPECT_EQ(KindText(ErrorKind::DiskFull), "There is not enough space on the disk.\r\n");
  // An unlisted number gives no text at all, so a caller has to handle the empty result.
  EXPECT_EQ(NumberText(0xDEADBEEF), std::nullopt);
}

TEST(SystemError, AnErrnoKeepsItsValueBesideItsKind) {
  struct Case {
    int errnoValue;
    ErrorKind kind;
  };
  for (const Case& c : {Case{ENOENT, ErrorKind::FileNotFound}, Case{EDQUOT, ErrorKind::DiskFull},
                        Case{ELOOP, ErrorKind::NameUnresolved}, Case{EIO, ErrorKind::IoDeviceError},
                        Case{EXDEV, ErrorKind::DeviceFailure}}) {
    const SystemError error = ErrorOfErrno(c.errnoValue);
    EXPECT_EQ(error.kind, c.kind) << c.errnoValue;
    // Several errno values may share a kind, so the original value is kept for an exact report.
    EXPECT_EQ(error.errnoValue, c.errnoValue);
  }
}

}  // namespace
}  // namespace platform
