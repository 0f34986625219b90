// Parse throughput of MTMathListBuilder on one core: 1,000 typical formulas (fractions, sums with
// limits, matrices, accents, cases, ...), parsed over and over for a few seconds of processor time. Prints
// formulas per second of processor time for the parse alone, and for parse + finalize + write as a second
// figure, with the share of a core the machine gave the run. The aim is at least 200,000 formulas per
// second for the parse; the verdict comes from processor time, so a loaded machine slows the run but does not
// change it.
//
// Usage: bench_mathparse [processor seconds per measurement, default 3]
#include "../support/ThreadTime.h"
#include "corpus/TypicalFormulas.h"
#include "mathlist/MTMathListBuilder.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace zepla::math;

namespace {

struct Throughput {
    double perSecond;    // formulas per second of this thread's processor time
    double shareOfACore; // processor time over wall time
};

template <typename F>
Throughput formulasPerSecond(const QStringList& corpus, double seconds, F&& work, long long* checksum) {
    using clock = std::chrono::steady_clock;
    // Warm up: the vocabulary tables are built on first use.
    for (const QString& f : corpus)
        *checksum += work(f);
    long long done = 0;
    const auto start = clock::now();
    const double startCpu = threadProcessorMilliseconds();
    double cpu = 0;
    do {
        for (const QString& f : corpus)
            *checksum += work(f);
        done += corpus.size();
        cpu = (threadProcessorMilliseconds() - startCpu) / 1e3;
    } while (cpu < seconds);
    const double wall = std::chrono::duration<double>(clock::now() - start).count();
    return {done / cpu, cpu / wall};
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const QStringList corpus = corpus::typicalFormulaCorpus(1000);
    long long bytes = 0;
    for (const QString& f : corpus)
        bytes += f.toUtf8().size();
    for (const QString& f : corpus) {
        std::optional<MTParseError> error;
        if (!MTMathListBuilder::build(f, error)) {
            std::fprintf(stderr, "corpus formula does not parse: %s (%s)\n", qPrintable(f),
                         qPrintable(error->message));
            return 1;
        }
    }
    std::printf("corpus: %lld formulas, %lld bytes of LaTeX (%.1f bytes each)\n",
                static_cast<long long>(corpus.size()), bytes, double(bytes) / corpus.size());

    long long checksum = 0;
    const Throughput parse = formulasPerSecond(
        corpus, seconds,
        [](const QString& f) {
            std::optional<MTParseError> error;
            MTMathListPtr list = MTMathListBuilder::build(f, error);
            return static_cast<long long>(list ? list->size() : 0);
        },
        &checksum);
    std::printf("parse:                    %10.0f formulas/s  (%.2f us each, %.1f MB/s; %.0f %% of a core)\n",
                parse.perSecond, 1e6 / parse.perSecond, parse.perSecond * bytes / corpus.size() / 1e6,
                100 * parse.shareOfACore);

    const Throughput full = formulasPerSecond(
        corpus, seconds,
        [](const QString& f) {
            std::optional<MTParseError> error;
            MTMathListPtr list = MTMathListBuilder::build(f, error);
            MTMathListPtr final = list->finalized();
            return static_cast<long long>(final->size() + MTMathListBuilder::mathListToString(list).size());
        },
        &checksum);
    std::printf("parse + finalize + write: %10.0f formulas/s  (%.2f us each; %.0f %% of a core)\n",
                full.perSecond, 1e6 / full.perSecond, 100 * full.shareOfACore);
    std::printf("target: 200000 formulas/s of processor time for the parse: %s (checksum %lld)\n",
                parse.perSecond >= 200000 ? "met" : "NOT met", checksum);
    return 0;
}
