// Our reading of answers for display beside md4c's full parse of the same bytes: both cut the answer into
// blocks and read every text's inline Markdown and formulas into runs that point into the input, and
// neither writes anything out. The grammars differ, so the two are shown side by side, never as a ratio.
#pragma once

#include <QString>

#include <initializer_list>

// What the two sides do, for the benchmarks to print first.
void describeReadingComparison();

// One table: for each size, the MB/s of UTF-8 input of our reader (decoding the bytes, then reading) and of
// md4c's md_parse of the same bytes, taking turns after a warm-up. The two read unlike grammars (ours is no
// CommonMark parser), so no ratio is printed.
void compareReading(const char* name, QString (*makeAnswer)(qsizetype),
                    std::initializer_list<qsizetype> sizes);
