// Ending the program from outside: SIGTERM (a logout, a shutdown), SIGINT and SIGHUP would end the process
// at once and lose whatever is still being written; they are turned into a call on the main thread instead.
#pragma once

#include <functional>

namespace zepla::platform {

// Calls `quit` from the main thread's event loop for each of these signals that arrives from now on. Call
// once, on the main thread, with the application object made.
void onTerminationSignal(std::function<void()> quit);

} // namespace zepla::platform
