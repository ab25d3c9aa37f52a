#include "Money.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

qint64 MoneyToCents(double value)
{
    // Scaled values like 0.285 * 100 land a hair below the half; the nudge keeps them on the side they were
    // typed.
    const double scaled = value * 100.0;
    return qint64(std::llround(scaled + (scaled >= 0 ? 1e-7 : -1e-7)));
}

double CentsToMoney(qint64 cents)
{
    return double(cents) / 100.0;
}

QByteArrayView CentsText(qint64 cents, char (&buffer)[32])
{
    // Written digit by digit into the caller's buffer: statistics format a million amounts, where
    // QString::arg or an allocation each would dominate.
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    char* end = buffer;
    if (cents < 0)
        *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer - 3, magnitude / 100).ptr;
    *end++ = '.';
    *end++ = char('0' + magnitude % 100 / 10);
    *end++ = char('0' + magnitude % 10);
    return QByteArrayView(buffer, end - buffer);
}

QString FormatCents(qint64 cents)
{
    char buffer[32];
    return QString::fromLatin1(CentsText(cents, buffer));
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

bool IsNumberInProgress(const QString& text)
{
    static const QRegularExpression partial(QStringLiteral("^[+-]?\\.?$"));
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && partial.match(trimmed).hasMatch();
}

namespace {

struct Decimal
{
    __int128 mantissa = 0;
    int scale = 0; // number of digits after the point
};

std::optional<Decimal> parseDecimal(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(2);
    QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Trailing zeros carry no value and would only eat into the digit budget.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // Eighteen digits keep the exact product and its scale within 128 bits.
    const QString digits = whole + fraction;
    if (digits.size() > 18)
        return std::nullopt;
    Decimal d;
    for (QChar c : digits)
        d.mantissa = d.mantissa * 10 + c.digitValue();
    d.scale = int(fraction.size());
    if (match.captured(1) == u"-")
        d.mantissa = -d.mantissa;
    return d;
}

} // namespace

std::optional<qint64> LineAmountCents(const QString& quantity, const QString& price)
{
    const std::optional<Decimal> q = parseDecimal(quantity);
    const std::optional<Decimal> p = parseDecimal(price);
    if (!q || !p)
        return std::nullopt;
    __int128 product = q->mantissa * p->mantissa;
    int scale = q->scale + p->scale;
    for (; scale < 2; ++scale)
        product *= 10;
    __int128 divisor = 1;
    for (; scale > 2; --scale)
        divisor *= 10;
    const bool negative = product < 0;
    __int128 magnitude = negative ? -product : product;
    __int128 cents = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor)
        ++cents;
    if (cents > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(negative ? -cents : cents);
}

TypedNumber CheckTypedNumber(const QString& text, const QString& otherFactor)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?\\d*(\\.(\\d*))?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return TypedNumber::NotNumber;
    if (match.captured(2).size() > 2)
        return TypedNumber::TooManyDecimals;
    if (IsNumberInProgress(trimmed) || trimmed.isEmpty())
        return TypedNumber::Fits;
    // The number alone, then the line's amount with the other number when that is one.
    const std::optional<qint64> alone = LineAmountCents(trimmed, QStringLiteral("1"));
    if (!alone || std::llabs(*alone) > kMaxAmountCents)
        return TypedNumber::TooLarge;
    const QString other = otherFactor.trimmed();
    if (ParseNumber(other)) {
        const std::optional<qint64> amount = LineAmountCents(trimmed, other);
        if (!amount || std::llabs(*amount) > kMaxAmountCents)
            return TypedNumber::TooLarge;
    }
    return TypedNumber::Fits;
}
