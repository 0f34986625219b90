// Chat-completions replies made for the tests and benchmarks of reading them.
#pragma once

#include <QByteArray>

namespace zepla::ai::test {

// A reply of about `bytes` bytes: the answer "Short answer." with one tool call (go_to_page, page 3), and
// around them small values by the million, in further choices and in the usage, 12 bytes each: the shape
// that made a reader of whole documents build a node for each value.
QByteArray replyOfSmallValues(qsizetype bytes);

} // namespace zepla::ai::test
