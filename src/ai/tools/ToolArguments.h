// Reading the arguments of a tool call, which come from the model and are trusted in nothing.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zepla::ai::ToolArguments {

// A JSON number truncated to a whole number, kept as a double so that a page number out of any range is
// reported as it was asked; true counts as 1 and false as 0. Nothing for a missing key, another type, or a
// number that is not finite. Range-check it before converting it to an integer.
std::optional<double> wholeNumber(const QJsonObject& input, const QString& key);

// A whole number in decimal, without grouping; beyond 10^21, in its shortest form with an exponent.
QString decimal(double wholeNumber);

// A JSON string, possibly empty; nothing for a missing key or another type.
std::optional<QString> string(const QJsonObject& input, const QString& key);

} // namespace zepla::ai::ToolArguments
