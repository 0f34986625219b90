// Where the tools' long work runs: reads and searches of a whole document, off the main thread, so that the
// window keeps answering while they run.
#pragma once

#include "messages/AIProvider.h"

#include <functional>

namespace zepla::ai::ToolWorker {

// Runs `work` on the tools' worker thread, with a MuPDF context of its own, and hands its result to `done` on
// the main thread's event loop. Whatever `work` holds (the document it reads) is let go on the main thread
// too, after `done`.
void run(std::function<QString()> work, AssistantTool::Done done);

} // namespace zepla::ai::ToolWorker
