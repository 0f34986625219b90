// Runs one provider request, or one tool call, through the event loop and hands back what came of it.
#pragma once

#include "messages/AIProvider.h"

#include <optional>

namespace zepla::ai::test {

// Nothing when the completion ran inside `send`, ran more than once, or did not run within `waitMillis`.
std::optional<AIProviderResult> sendAndWait(const AIProvider& provider, const QList<AIMessage>& history,
                                            const QList<AssistantTool>& tools = {},
                                            AIModelPreference preference = AIModelPreference::balanced,
                                            int waitMillis = 20000);

// The tool's result, once it has handed it over (its reads run on a worker); nothing when it did not within
// `waitMillis`, or handed over more than once.
std::optional<QString> runToolAndWait(const AssistantTool& tool, const QJsonObject& input,
                                      int waitMillis = 600000);

} // namespace zepla::ai::test
