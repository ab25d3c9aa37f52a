#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Amounts are stored as two-decimal numbers; wherever they are added up they are handled as whole cents, so a
// total is exact to the cent however many lines it has.

// The largest amount the program writes, for a line and for a receipt: the capitals have units up to 千亿,
// and cents of this size stay exact in a stored double.
constexpr qint64 kMaxAmountCents = 99'999'999'999'999; // 999999999999.99

qint64 MoneyToCents(double value); // rounded half away from zero
double CentsToMoney(qint64 cents);
QString FormatCents(qint64 cents);                          // "1234.50", "-0.30"
QByteArrayView CentsText(qint64 cents, char (&buffer)[32]); // the same, as Latin-1 bytes in `buffer`
QString FormatMoney(double value);                          // the same for a stored number

// A number typed by the user: optional sign, digits, optional point and digits. Refuses the empty text, a
// lone sign or point, and anything else.
std::optional<double> ParseNumber(const QString& text);

// A number still being typed: a sign, a point, or a sign and a point, with no digit yet. Not an error; the
// amounts wait for the next keystroke.
bool IsNumberInProgress(const QString& text);

// Quantity × price from the typed texts, computed on the decimals exactly and rounded half away from zero to
// the cent (1.5 × 0.33 is 0.50, not the 0.49 that binary floating point would give). Nothing when either is
// not a number.
std::optional<qint64> LineAmountCents(const QString& quantity, const QString& price);

// Whether a quantity or price can stand as typed, given the other number of its line: at most two decimals
// (what is stored), and neither the number nor the line's amount past kMaxAmountCents. Text on its way to a
// number (a sign, a point) fits.
enum class TypedNumber { Fits, NotNumber, TooManyDecimals, TooLarge };
TypedNumber CheckTypedNumber(const QString& text, const QString& otherFactor);
