#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class DbConnection;

// Receipt numbers: custom prefix + optional "yyMMdd" date + the counter text with its leading zeros. On the
// embedded database the three parts live in the settings file; on a server they are the office's, kept on the
// server (tb_Setting), so that every desk numbers alike and a change made at one desk applies at all. A
// change applies to the next number composed anywhere.

inline const QString kKeyPreCustom = QStringLiteral("ReceiptNOPreCustom");
inline const QString kKeyPreDate = QStringLiteral("ReceiptNOPreDate");
inline const QString kKeyBeginNum = QStringLiteral("ReceiptNOBeginNum");

// Whether the numbering is the office's, kept on the server, rather than this desk's Config.ini.
bool NumberingIsShared();
// One numbering setting (kKeyPreCustom, kKeyPreDate, kKeyBeginNum). A server that holds none yet takes the
// values of the first desk that asks (its Config.ini).
QString ReadNumberingSetting(const QString& key);
// Writes numbering settings together; false with the reason when they could not be written.
bool WriteNumberingSettings(const QList<std::pair<QString, QString>>& values, QString* error = nullptr);

// The number the next receipt gets, composed for `today`. When the date-prefix setting is not a boolean text,
// the error is shown and nothing is returned.
std::optional<QString> ComposeReceiptNO(const QDate& today);
// The same for the current date; the empty text when it cannot be composed.
QString GetNextReceiptNO();
QString GetReceiptNOBeginNum();
// Advances the counter by one, keeping its width (0099 → 0100, 99 → 100). Refuses, with a message, a counter
// that is not a number or is already at 2147483647; the stored counter then stays as it was.
bool IncReceiptNOBeginNum();

// The same two on a connection inside the caller's transaction (nullptr: one of their own): a save on a
// server reads and moves the office's counter with the receipt it stores, all in one transaction.
std::optional<QString> ComposeReceiptNOOn(DbConnection* connection, const QDate& today);
bool IncReceiptNOBeginNumOn(DbConnection* connection);
// The conversion error of a date-prefix setting that is not a boolean text.
QString PreDateConversionError(const QString& value);
