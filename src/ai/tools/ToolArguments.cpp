#include "tools/ToolArguments.h"

#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace zepla::ai::ToolArguments {

std::optional<double> wholeNumber(const QJsonObject& input, const QString& key) {
    const QJsonValue value = input.value(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // Adding zero turns the -0 of a small negative fraction into 0.
    return std::trunc(value.toDouble()) + 0.0;
}

QString decimal(double wholeNumber) {
    // Past 10^21 the digits of a double are mostly noise: its shortest form says what was asked.
    if (std::abs(wholeNumber) >= 1e21)
        return QString::number(wholeNumber, 'g', QLocale::FloatingPointShortest);
    return QString::number(wholeNumber, 'f', 0);
}

std::optional<QString> string(const QJsonObject& input, const QString& key) {
    const QJsonValue value = input.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace zepla::ai::ToolArguments
