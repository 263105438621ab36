#pragma once

namespace platform {

// Opens each of standard input, output and error that is closed on
// /dev/null. Otherwise the next file the process opens takes the number of
// a closed one: the program's output would land in it, and a child that
// inherits the three streams would get it as one of them.
void openClosedStandardStreams();

} // namespace platform
