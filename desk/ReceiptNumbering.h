#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Receipt numbers: custom prefix + optional "yyMMdd" date + the counter text with its leading zeros. The
// three parts live in the settings file only, so a change applies to the next number composed anywhere.

inline const QString kKeyPreCustom = QStringLiteral("ReceiptNOPreCustom");
inline const QString kKeyPreDate = QStringLiteral("ReceiptNOPreDate");
inline const QString kKeyBeginNum = QStringLiteral("ReceiptNOBeginNum");

// The number the next receipt gets, composed for `today`. When the date-prefix setting is not a boolean text,
// the error is shown and nothing is returned.
std::optional<QString> ComposeReceiptNO(const QDate& today);
// The same for the current date; the empty text when it cannot be composed.
QString GetNextReceiptNO();
QString GetReceiptNOBeginNum();
// Advances the counter by one, keeping its width (0099 → 0100, 99 → 100). Refuses, with a message, a counter
// that is not a number or is already at 2147483647; the stored counter then stays as it was.
bool IncReceiptNOBeginNum();
// The conversion error of a date-prefix setting that is not a boolean text.
QString PreDateConversionError(const QString& value);
