#include "ReadingComparison.h"

#include "../support/BenchTiming.h"
#include "Md4cPeer.h"

#include "markdown/InlineMarkdownReader.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MathSegmentSplitter.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>

using namespace zepla;

namespace {

volatile qsizetype sink;

// What the views read of an answer before any widget exists: its blocks, and for each text of a block other
// than code its formulas and inline styled runs. Returns the number of runs and formulas.
qsizetype readForDisplay(const QString& answer) {
    qsizetype runs = 0;
    const auto read = [&](QStringView text) {
        for (const markdown::MathSegment& segment : markdown::MathSegmentSplitter::split(text))
            runs += segment.kind == markdown::MathSegment::Kind::math
                        ? 1
                        : markdown::InlineMarkdownReader::read(segment.text).runs.size();
    };
    const auto readAll = [&](const QStringList& texts) {
        for (const QString& text : texts)
            read(text);
    };
    for (const markdown::MarkdownBlock& block : markdown::MarkdownParser::parse(answer)) {
        if (block.kind == markdown::MarkdownBlock::Kind::codeBlock)
            continue;
        read(block.text);
        readAll(block.items);
        readAll(block.header);
        for (const QStringList& row : block.rows)
            readAll(row);
    }
    return runs;
}

} // namespace

void describeReadingComparison() {
    std::printf("MB/s of UTF-8 input, best of alternating runs after one warm-up run of each side; both "
                "start from\n  the same UTF-8 bytes.\n"
                "zepla: the bytes decoded to the app's UTF-16 text, cut into blocks, each text but code "
                "split into\n  formulas and plain runs, each plain run read into styled runs that point "
                "into the answer (code\n  blocks are copied out whole); the runs are counted.\n"
                "md4c md_parse, reading %s: blocks, spans and text runs\n  pointing into the input "
                "reported to callbacks that count them.\n"
                "Unlike work: md4c parses full CommonMark (nested containers, link references, entities, "
                "the\n  emphasis delimiter rules) where our reader reads the subset answers use, so no "
                "ratio is printed.\n",
                md4cFeatures);
}

void compareReading(const char* name, QString (*makeAnswer)(qsizetype),
                    std::initializer_list<qsizetype> sizes) {
    std::printf("\n%s (unlike work, no ratio)\n%10s %18s %15s\n", name, "bytes", "zepla from UTF-8",
                "md4c md_parse");
    for (qsizetype size : sizes) {
        const QByteArray utf8 = makeAnswer(size).toUtf8();
        const std::vector<qint64> best = alternatingBestNanoseconds({
            [&] { sink = readForDisplay(QString::fromUtf8(utf8)); },
            [&] { sink = md4cParse(utf8); },
        });
        std::printf("%10lld %18.1f %15.1f\n", static_cast<long long>(utf8.size()),
                    megabytesPerSecond(utf8.size(), best[0]), megabytesPerSecond(utf8.size(), best[1]));
    }
}
