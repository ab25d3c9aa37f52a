#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The script subset that layouts made elsewhere use inside brackets: literals, fields, variables, operators
// with the usual precedence and a few functions, aggregates among them. Parsed once when the layout is
// compiled, evaluated for every printed band against what the engine has at that moment.
namespace report {

struct ExprNode
{
    enum Kind { Literal, Field, Variable, Unary, Binary, Call };
    Kind kind = Literal;
    QVariant value; // a literal
    QString name;   // operator, function or variable (lower case); data set of a field (lower case)
    QString field;  // field name (lower case)
    std::vector<std::shared_ptr<const ExprNode>> args;

    bool isAggregate() const;
    // The data band an aggregate runs over (lower case; empty when it does not say).
    QString aggregateBand() const;
};
using ExprPtr = std::shared_ptr<const ExprNode>;

class ExprContext
{
public:
    virtual ~ExprContext() = default;
    virtual QVariant field(const QString& dataSet, const QString& field) const = 0;
    // Page#, Line#, Date …, and the report's own variables; an invalid value for an unknown name.
    virtual QVariant variable(const QString& lowerName) const = 0;
    virtual QVariant aggregate(const ExprNode& call) const = 0;
};

// Null when the text is not an expression of the subset.
ExprPtr ParseExpression(const QString& text);
// An invalid value prints empty; an unknown function gives one and is reported once in the log.
QVariant EvaluateExpression(const ExprNode& node, const ExprContext& context);
// Every aggregate call in the tree, the tree itself included.
void CollectAggregates(const ExprPtr& node, std::vector<const ExprNode*>& out);
bool UsesVariable(const ExprNode& node, const QString& lowerName);

// The text a value prints as when no display format applies.
QString ValueText(const QVariant& value);
// A value as a number: numbers, numeric texts, booleans; false when it is none of them.
bool ValueNumber(const QVariant& value, double* number);

} // namespace report
