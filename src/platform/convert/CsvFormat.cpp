#include "convert/CsvFormat.h"

#include <QStringList>

#include <map>

namespace zepla::platform {

namespace {

// The first lines say enough about a table's format.
constexpr int linesLooked = 50;

// Separators outside quoted fields on one line; `open` carries a quoted field across line ends.
int countOutside(const QString& line, QChar separator, QChar quote, bool& open) {
    int count = 0;
    for (const QChar c : line) {
        if (c == quote)
            open = !open;
        else if (c == separator && !open)
            ++count;
    }
    return count;
}

// True when `quote` encloses a field somewhere: it opens right after a separator or at a line's start.
bool enclosesFields(const QStringList& lines, QChar quote) {
    for (const QString& line : lines)
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line[i] == quote && (i == 0 || QStringView(u",;\t|").contains(line[i - 1])))
                return true;
    return false;
}

} // namespace

CsvFormat detectCsvFormat(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty() && lines.size() < linesLooked)
            lines << line;
    CsvFormat format;
    if (!enclosesFields(lines, u'"') && enclosesFields(lines, u'\''))
        format.quote = u'\'';

    // Each separator's most common nonzero count per line, and on how many lines it holds.
    int bestLines = 0, bestCount = 0;
    for (const QChar separator : QStringView(u",;\t|")) {
        std::map<int, int> linesWithCount;
        bool open = false;
        for (const QString& line : lines)
            if (const int count = countOutside(line, separator, format.quote, open); count > 0)
                ++linesWithCount[count];
        for (const auto& [count, lineCount] : linesWithCount)
            if (lineCount > bestLines || (lineCount == bestLines && count > bestCount)) {
                bestLines = lineCount;
                bestCount = count;
                format.separator = separator;
            }
    }
    return format;
}

QString csvFilterOptions(const CsvFormat& format) {
    // Separator and quote as character codes, 76 for UTF-8, the data starting on line 1.
    return QStringLiteral("%1,%2,76,1").arg(format.separator.unicode()).arg(format.quote.unicode());
}

} // namespace zepla::platform
