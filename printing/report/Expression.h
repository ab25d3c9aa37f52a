#pragma once

#include "Layout.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariant>

// Bracketed expressions in memo texts and the display formats applied to their values.
namespace report {

// Splits a text into literals and expressions; brackets inside quotes do not count.
std::vector<TextSegment> CompileText(const QString& text);

// What in a text would print nothing, or print its brackets: a field of a data set or a field that the data
// does not have, an expression that does not parse, a bracket never closed. `known` maps each data set
// (lower case) to its fields (lower case). `what` is the part of the text at fault, as written.
struct TextProblem
{
    enum Kind { UnknownDataSet, UnknownField, DoesNotParse, Unclosed };
    Kind kind;
    QString what;
};
std::vector<TextProblem> FindTextProblems(const QString& text, const QHash<QString, QSet<QString>>& known);

// A value as a memo prints it under its display format; a value that does not convert prints as its text.
QString FormatValue(const QVariant& value, int formatKind, const QString& formatString, bool hideZeros);

QString FormatNumber(double value, const QString& formatString);
// Delphi date patterns: yyyy yy mm m dd d hh h nn n ss s, "mm" after "hh" meaning minutes; quoted text kept.
QString FormatDelphiDateTime(const QDateTime& value, const QString& pattern);
// Stored dates are the text "yyyy-MM-dd hh:mm:ss" (or the date alone); other forms Qt knows are accepted too.
QDateTime ParseStoredDateTime(const QVariant& value);

} // namespace report
