// How long tests (and the programs they share helpers with) wait for an event before calling it lost.
#pragma once

namespace testsupport {

// Ten minutes, for a machine whose other work leaves a test a sliver of one core.
inline constexpr int hangGuardMs = 600000;
// The same for the end of long work (a hundred pages drawn), which two busy cores may take minutes over.
inline constexpr int longWorkGuardMs = 1800000;

} // namespace testsupport
