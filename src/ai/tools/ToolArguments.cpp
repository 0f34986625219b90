#include "tools/ToolArguments.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace zepla::ai::ToolArguments {

std::optional<qint64> integer(const QJsonObject& input, const QString& key) {
    const QJsonValue value = input.value(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // 2^63 itself is a double; the largest qint64 is not, and converting past it is undefined.
    constexpr double bound = 9223372036854775808.0;
    const double n = std::trunc(value.toDouble());
    if (n >= bound)
        return std::numeric_limits<qint64>::max();
    if (n < -bound)
        return std::numeric_limits<qint64>::min();
    return qint64(n);
}

std::optional<QString> string(const QJsonObject& input, const QString& key) {
    const QJsonValue value = input.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace zepla::ai::ToolArguments
