// The standard descriptors 0, 1 and 2 of a program.
#pragma once

namespace linux_host {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later can take one of them and receive its output. Called first in main.
// False when /dev/null could not be opened: the program must not go on.
bool OpenNullOntoClosedStandardDescriptors();

}  // namespace linux_host
