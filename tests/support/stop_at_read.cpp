/*
 * Calls the test's stop from inside the read with the chosen number, on the reading thread, and
 * supplies a tick that gives 0, 2000, 4000 and so on.
 */
#include "stop_at_read.h"

namespace disktest::testing {

void StopAtRead::LeapingTick() {
  tick = [value = tickValue_] { return value->fetch_add(2000); };
}

void StopAtRead::ReadBegins(int number) {
  if (number == stopAtRead && stop) stop();
}

}  // namespace disktest::testing
