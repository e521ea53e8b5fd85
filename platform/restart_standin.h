// What the restart stand-in recorded. Only programs that link the stand-in can use this, so a
// test that reads it cannot be linked with the real restart.
#pragma once

namespace platform {

// The restart requests that the stand-in recorded in this process.
int RecordedRestartRequests();

// The environment variable naming a file to which the stand-in appends one line per request
// ("restart requested"), for tests that run a program as a process of its own.
inline constexpr const char* RestartRecordVariable = "DISKTEST_RESTART_RECORD";

}  // namespace platform
