// Prints how fast answers are read for display (blocks, formula splitting and inline Markdown into styled
// runs) beside md4c's full parse of the same text, for prose with formulas, table-heavy and code-heavy
// answers of 10 KB to 1 MB; how long the widgets of a 10 KB answer take to build with their formula images
// cached; and how long the one view of a table takes as the table grows, since a table is never cut.
#include "../support/BenchTiming.h"
#include "ReadingComparison.h"
#include "SampleAnswers.h"

#include "markdown/MarkdownParser.h"
#include "ui/markdown/MarkdownBlockViews.h"
#include "ui/markdown/MarkdownContent.h"

#include <QApplication>

#include <cstdio>

using namespace zepla;

namespace {

volatile qsizetype sink;

void measureWidgets() {
    const QString answer = mixedAnswer(10'000);
    const auto build = [&] {
        ui::MarkdownContent content(answer, Qt::black);
        content.resize(420, content.heightForWidth(420));
        sink = content.blockViews().size();
    };
    build();
    const double milliseconds = double(bestNanoseconds(build)) / 1e6;
    std::printf("\nwidgets of a 10 KB mixed answer, formula images cached, laid out at 420 points: %.2f ms "
                "(aim: under 16; md4c has no widgets to compare with)\n",
                milliseconds);
}

void measureTableViews() {
    std::printf(
        "\nthe view of one table of 4 columns with a formula in every row, formula images cached, laid "
        "out at 420 points (made in one turn of the event loop):\n");
    for (const int rows : {30, 100, 300, 1000}) {
        QString table = QStringLiteral("| Name | Formula | Unit | Note |\n|---|---|---|---|\n");
        for (int row = 0; row < rows; ++row)
            table += QStringLiteral("| Row%1 | $x_{%1} = \\frac{a}{b}$ | kg | mass |\n").arg(row);
        const markdown::MarkdownBlock block = markdown::MarkdownParser::parse(table).front();
        const auto build = [&] {
            const std::unique_ptr<QWidget> view(ui::MarkdownBlockViews::blockView(block, {Qt::black}));
            sink = view->heightForWidth(420);
        };
        build();
        std::printf("  %5d rows: %.1f ms\n", rows, double(bestNanoseconds(build)) / 1e6);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    describeReadingComparison();
    compareReading("prose with inline formulas", proseAnswer, {10'000, 100'000, 1'000'000});
    compareReading("table-heavy answer", tableHeavyAnswer, {10'000, 100'000, 1'000'000});
    compareReading("code-heavy answer", codeHeavyAnswer, {10'000, 100'000, 1'000'000});
    measureWidgets();
    measureTableViews();
    return 0;
}
