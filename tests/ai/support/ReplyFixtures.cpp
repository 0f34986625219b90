/*
 * Builds a chat-completions reply with one real choice, padded toward a requested size by many
 * tiny JSON values.
 */
#include "support/ReplyFixtures.h"

namespace zepla::ai::test {

QByteArray replyOfSmallValues(qsizetype bytes) {
    // Each step adds 12 bytes to each list, 24 in all: 2400 bytes gives 100 steps, and under 24
    // bytes gives none.
    const qsizetype count = bytes / 24;
    QByteArray choices;
    QByteArray usage;
    choices.reserve(count * 12);
    usage.reserve(count * 12);
    for (qsizetype i = 0; i < count; ++i) {
        choices += R"(,{"i":[0,1]})";
        usage += i % 2 == 0 ? R"({"v":[1,2]},)" : "[true,null],";
    }
    // Each usage value ends with a comma, so the final 0 keeps the array well formed.
    return R"({"choices":[{"message":{"content":"Short answer.","tool_calls":[{"id":"c1","function":)"
           R"({"name":"go_to_page","arguments":{"page":3}}}]},"finish_reason":"tool_calls"})" +
           choices + R"(],"usage":[)" + usage + "0]}";
}

} // namespace zepla::ai::test
