#include "MoneyCapitals.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units from place -2 (分) upwards. Places 3, 7 and 11 are 千 and place 9 is 十, as on the printed forms.
const QString kUnits = QStringLiteral("分角元拾佰千万拾佰千亿十佰千");
// Beyond 千亿 the unit table ends; the higher places continue the cycle with 万 and 亿 as the next groups,
// so no digit is ever dropped from a large amount.
const QString kHigherUnits = QStringLiteral("万拾佰千亿拾佰千");

// The amount with two decimals, rounded half away from zero as its exact binary value decides
// (0.125 is exact and gives 0.13; 0.285 is stored a hair below and gives 0.28).
QString twoDecimals(double magnitude)
{
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.60f", magnitude);
    QString text = QString::fromLatin1(exact);
    const qsizetype point = text.indexOf(u'.');
    QString digits = text.left(point) + text.mid(point + 1, 2);
    const bool roundUp = text.size() > point + 3 && text.at(point + 3) >= u'5';
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9') {
            digits[i] = u'0';
            --i;
        }
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    while (digits.size() < 3)
        digits.prepend(u'0');
    return digits.left(digits.size() - 2) + u'.' + digits.right(2);
}

QChar unitAt(int place)
{
    const int index = place + 2;
    if (index < kUnits.size())
        return kUnits.at(index);
    return kHigherUnits.at((index - kUnits.size()) % kHigherUnits.size());
}

} // namespace

QString MoneyToCapitals(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const QString text = twoDecimals(std::fabs(amount));
    QString result;
    int place = -2;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'.')
            continue;
        result.prepend(unitAt(place));
        result.prepend(kDigits.at(c.digitValue()));
        ++place;
    }
    // A rounded -0.001 is no debt: only an amount that still shows a non-zero digit carries the sign.
    const bool showsValue = text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (amount < 0 && showsValue)
        result.prepend(u'负');
    return result;
}
