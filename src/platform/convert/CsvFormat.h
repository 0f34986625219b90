// How a comma-separated table is written: its field separator and its quote, told from its text, and
// the options LibreOffice's CSV import takes them in.
#pragma once

#include <QChar>
#include <QString>

namespace zepla::platform {

struct CsvFormat {
    QChar separator = u',';
    QChar quote = u'"';
};

// The separator (comma, semicolon, tab or bar) that splits the first lines into the same number of fields
// most often, quoted fields looked past; the quote is the double quote unless only single quotes enclose
// fields.
CsvFormat detectCsvFormat(const QString& text);

// LibreOffice's CSV filter options for a UTF-8 file of this format, its first line read as the first row.
QString csvFilterOptions(const CsvFormat& format);

} // namespace zepla::platform
