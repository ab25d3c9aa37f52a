#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DbConnection;

// Receipt numbers: custom prefix + optional "yyMMdd" date + the counter text with its leading zeros. On the
// embedded database the three parts live in the settings file; on a server they are the office's, kept on the
// server (tb_Setting), so that every desk numbers alike and a change made at one desk applies at all. A
// change applies to the next number composed anywhere.
//
// The counter may start again at the turn of each day, month or year. Beside it is remembered the period it
// last counted in; the first number composed in a later period takes 1, padded to the counter's width
// ("0457" → "0001"), and the next advance records the new period. The period is that of the day the number is
// composed for, the same day whose date the number carries. A restart never reuses a number: a save moves
// past one that was issued before, as it does for any taken number.

inline const QString kKeyPreCustom = QStringLiteral("ReceiptNOPreCustom");
inline const QString kKeyPreDate = QStringLiteral("ReceiptNOPreDate");
inline const QString kKeyBeginNum = QStringLiteral("ReceiptNOBeginNum");
inline const QString kKeyResetEach = QStringLiteral("ReceiptNOResetEach");
inline const QString kKeyResetPeriod = QStringLiteral("ReceiptNOResetPeriod");

// When the counter starts again, stored in kKeyResetEach as "never", "day", "month" or "year".
enum class CounterRestart { Never, Day, Month, Year };
// Anything but the four texts (a missing setting included) is Never: the counter runs on as it always did.
CounterRestart CounterRestartFromText(const QString& text);
QString CounterRestartText(CounterRestart each);
// The period `day` lies in, as kKeyResetPeriod remembers it: "2026-12-13", "2026-12", "2026"; empty for
// Never.
QString CounterPeriod(CounterRestart each, const QDate& day);
// The first counter of a period: 1 with the width of `counter` ("0457" → "0001"; "" → "1").
QString RestartedCounter(const QString& counter);

// The day numbers are composed for: the date they carry and the period their counter counts in. The
// computer's date; tests fix it (nullptr: the computer's date again).
QDate NumberingToday();
void SetNumberingClockForTests(std::function<QDate()> today);

// Whether the numbering is the office's, kept on the server, rather than this desk's Config.ini.
bool NumberingIsShared();
// One numbering setting (any of the keys above). A server that holds none yet takes the
// values of the first desk that asks (its Config.ini).
QString ReadNumberingSetting(const QString& key);
// Writes numbering settings together; false with the reason when they could not be written.
bool WriteNumberingSettings(const QList<std::pair<QString, QString>>& values, QString* error = nullptr);

// The number the next receipt gets, composed for `today`. When the date-prefix setting is not a boolean text,
// the error is shown and nothing is returned.
std::optional<QString> ComposeReceiptNO(const QDate& today);
// The same for the current date; the empty text when it cannot be composed.
QString GetNextReceiptNO();
// The stored counter, as it stands.
QString GetReceiptNOBeginNum();
// The counter the next number composed for `day` takes: the stored one, or the restarted one once the period
// it counted in has passed.
QString ReceiptNOBeginNumFor(const QDate& day);
// Advances the counter by one, keeping its width (0099 → 0100, 99 → 100). Refuses, with a message, a counter
// that is not a number or is already at 2147483647; the stored counter then stays as it was. Counting for
// `day` (by default today): the counter of a passed period is first restarted, and `day`'s period recorded.
bool IncReceiptNOBeginNum();
bool IncReceiptNOBeginNum(const QDate& day);

// The same two on a connection inside the caller's transaction (nullptr: one of their own): a save on a
// server reads and moves the office's counter with the receipt it stores, all in one transaction.
std::optional<QString> ComposeReceiptNOOn(DbConnection* connection, const QDate& today);
bool IncReceiptNOBeginNumOn(DbConnection* connection, const QDate& day);
// The conversion error of a date-prefix setting that is not a boolean text.
QString PreDateConversionError(const QString& value);
