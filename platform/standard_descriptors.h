// The standard descriptors 0, 1 and 2 of a program.
#pragma once

namespace win {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later can take one of them and receive its output. Called first in main.
// False when /dev/null could not be opened: the program must not go on.
bool OpenNullOntoClosedStandardDescriptors();

}  // namespace win
