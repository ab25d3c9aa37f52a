#include "Money.h"

#include <QRegularExpression>

#include <cmath>

qint64 MoneyToCents(double value)
{
    // Scaled values like 0.285 * 100 land a hair below the half; the nudge keeps them on the side they were typed.
    const double scaled = value * 100.0;
    return qint64(std::llround(scaled + (scaled >= 0 ? 1e-7 : -1e-7)));
}

double CentsToMoney(qint64 cents)
{
    return double(cents) / 100.0;
}

QString FormatCents(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString FormatMoney(double value)
{
    return FormatCents(MoneyToCents(value));
}

std::optional<double> ParseNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
