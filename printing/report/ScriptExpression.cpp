#include "ScriptExpression.h"

#include "Expression.h"

#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

#include <cmath>

namespace report {

namespace {

struct Token
{
    enum Kind { End, Number, String, Ident, Ref, Op };
    Kind kind = End;
    QString text;
    double number = 0;
};

// Splits an expression into tokens. `<…>` where an operand is expected is a reference (a field or a
// variable), elsewhere a comparison.
class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    bool run(std::vector<Token>& out)
    {
        bool operandExpected = true;
        while (true) {
            skipSpace();
            if (m_i >= m_s.size()) {
                out.push_back({});
                return true;
            }
            const QChar c = m_s.at(m_i);
            Token t;
            if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
                const qsizetype start = m_i;
                while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == u'.'))
                    ++m_i;
                if (m_i < m_s.size() && (m_s.at(m_i) == u'e' || m_s.at(m_i) == u'E')) {
                    qsizetype j = m_i + 1;
                    if (j < m_s.size() && (m_s.at(j) == u'+' || m_s.at(j) == u'-'))
                        ++j;
                    if (j < m_s.size() && m_s.at(j).isDigit()) {
                        m_i = j;
                        while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                            ++m_i;
                    }
                }
                bool ok = false;
                t.kind = Token::Number;
                t.number = m_s.mid(start, m_i - start).toDouble(&ok);
                if (!ok)
                    return false;
                operandExpected = false;
            } else if (c == u'\'' || (c == u'"' && operandExpected)) {
                // Pascal strings double the quote to hold one.
                QString text;
                ++m_i;
                for (;;) {
                    if (m_i >= m_s.size())
                        return false;
                    if (m_s.at(m_i) == c) {
                        if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == c) {
                            text += c;
                            m_i += 2;
                            continue;
                        }
                        ++m_i;
                        break;
                    }
                    text += m_s.at(m_i++);
                }
                t.kind = Token::String;
                t.text = text;
                operandExpected = false;
            } else if (c == u'"') {
                // A quoted field name after a data set's name and its dot.
                const qsizetype end = m_s.indexOf(u'"', m_i + 1);
                if (end < 0)
                    return false;
                t.kind = Token::String;
                t.text = m_s.mid(m_i + 1, end - m_i - 1);
                m_i = end + 1;
                operandExpected = false;
            } else if (c == u'<' && operandExpected) {
                qsizetype end = m_i + 1;
                QChar quote;
                for (; end < m_s.size(); ++end) {
                    const QChar d = m_s.at(end);
                    if (!quote.isNull()) {
                        if (d == quote)
                            quote = QChar();
                    } else if (d == u'"' || d == u'\'') {
                        quote = d;
                    } else if (d == u'>') {
                        break;
                    }
                }
                if (end >= m_s.size())
                    return false;
                t.kind = Token::Ref;
                t.text = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
                m_i = end + 1;
                operandExpected = false;
            } else if (c.isLetter() || c == u'_') {
                const qsizetype start = m_i;
                while (m_i < m_s.size() && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == u'_'))
                    ++m_i;
                if (m_i < m_s.size() && m_s.at(m_i) == u'#')
                    ++m_i;
                t.kind = Token::Ident;
                t.text = m_s.mid(start, m_i - start);
                const QString lower = t.text.toLower();
                const bool wordOperator = lower == u"and" || lower == u"or" || lower == u"not" ||
                                          lower == u"xor" || lower == u"div" || lower == u"mod";
                if (wordOperator) {
                    t.kind = Token::Op;
                    t.text = lower;
                }
                operandExpected = wordOperator;
            } else {
                static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="),
                                                    QStringLiteral(">="), QStringLiteral("!="),
                                                    QStringLiteral("==")};
                const QString two = m_s.mid(m_i, 2);
                t.kind = Token::Op;
                if (twoChar.contains(two)) {
                    t.text = two == u"!=" ? QStringLiteral("<>") : two == u"==" ? QStringLiteral("=") : two;
                    m_i += 2;
                } else if (QStringLiteral("+-*/=<>(),.[]").contains(c)) {
                    t.text = c;
                    ++m_i;
                } else {
                    return false;
                }
                operandExpected = t.text != u")" && t.text != u"]";
            }
            out.push_back(t);
        }
    }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    const QString& m_s;
    qsizetype m_i = 0;
};

std::shared_ptr<ExprNode> makeNode(ExprNode::Kind kind)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = kind;
    return n;
}

// A reference's inside: `DS."Field"`, `DS.Field` or a variable's name.
ExprPtr parseReference(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot > 0) {
        QString field = text.mid(dot + 1).trimmed();
        if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
            field = field.mid(1, field.size() - 2);
        auto n = makeNode(ExprNode::Field);
        n->name = text.left(dot).trimmed().toLower();
        n->field = field.trimmed().toLower();
        return n;
    }
    auto n = makeNode(ExprNode::Variable);
    n->name = text.trimmed().toLower();
    return n;
}

// Precedence climbing, loosest first: or xor, and, not, comparisons, + -, * / div mod, unary minus.
class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    ExprPtr parse()
    {
        ExprPtr e = parseOr();
        if (!e || peek().kind != Token::End)
            return nullptr;
        return e;
    }

private:
    const Token& peek() const { return m_t[m_p]; }
    bool isOp(const char* op) const { return peek().kind == Token::Op && peek().text == QLatin1String(op); }
    ExprPtr binary(const QString& op, ExprPtr a, ExprPtr b)
    {
        if (!a || !b)
            return nullptr;
        auto n = makeNode(ExprNode::Binary);
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    ExprPtr parseOr()
    {
        ExprPtr left = parseAnd();
        while (left && (isOp("or") || isOp("xor"))) {
            const QString op = m_t[m_p++].text;
            left = binary(op, left, parseAnd());
        }
        return left;
    }
    ExprPtr parseAnd()
    {
        ExprPtr left = parseNot();
        while (left && isOp("and")) {
            ++m_p;
            left = binary(QStringLiteral("and"), left, parseNot());
        }
        return left;
    }
    ExprPtr parseNot()
    {
        if (isOp("not")) {
            ++m_p;
            ExprPtr operand = parseNot();
            if (!operand)
                return nullptr;
            auto n = makeNode(ExprNode::Unary);
            n->name = QStringLiteral("not");
            n->args = {operand};
            return n;
        }
        return parseComparison();
    }
    ExprPtr parseComparison()
    {
        ExprPtr left = parseAdditive();
        while (left && (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
            const QString op = m_t[m_p++].text;
            left = binary(op, left, parseAdditive());
        }
        return left;
    }
    ExprPtr parseAdditive()
    {
        ExprPtr left = parseMultiplicative();
        while (left && (isOp("+") || isOp("-"))) {
            const QString op = m_t[m_p++].text;
            left = binary(op, left, parseMultiplicative());
        }
        return left;
    }
    ExprPtr parseMultiplicative()
    {
        ExprPtr left = parseUnary();
        while (left && (isOp("*") || isOp("/") || isOp("div") || isOp("mod"))) {
            const QString op = m_t[m_p++].text;
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    ExprPtr parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            const QString op = m_t[m_p++].text;
            ExprPtr operand = parseUnary();
            if (!operand)
                return nullptr;
            if (op == u"+")
                return operand;
            auto n = makeNode(ExprNode::Unary);
            n->name = QStringLiteral("-");
            n->args = {operand};
            return n;
        }
        return parsePrimary();
    }
    ExprPtr parsePrimary()
    {
        const Token t = peek();
        switch (t.kind) {
        case Token::Number: {
            ++m_p;
            auto n = makeNode(ExprNode::Literal);
            n->value = t.number;
            return n;
        }
        case Token::String: {
            ++m_p;
            auto n = makeNode(ExprNode::Literal);
            n->value = t.text;
            return n;
        }
        case Token::Ref:
            ++m_p;
            return parseReference(t.text);
        case Token::Ident: {
            ++m_p;
            if (isOp(".")) {
                ++m_p;
                const Token f = peek();
                if (f.kind != Token::String && f.kind != Token::Ident)
                    return nullptr;
                ++m_p;
                auto n = makeNode(ExprNode::Field);
                n->name = t.text.toLower();
                n->field = f.text.trimmed().toLower();
                return n;
            }
            if (isOp("(")) {
                ++m_p;
                auto n = makeNode(ExprNode::Call);
                n->name = t.text.toLower();
                if (isOp(")")) {
                    ++m_p;
                    return n;
                }
                for (;;) {
                    ExprPtr arg = parseOr();
                    if (!arg)
                        return nullptr;
                    n->args.push_back(arg);
                    if (isOp(",")) {
                        ++m_p;
                        continue;
                    }
                    if (isOp(")")) {
                        ++m_p;
                        return n;
                    }
                    return nullptr;
                }
            }
            const QString lower = t.text.toLower();
            if (lower == u"true" || lower == u"false") {
                auto n = makeNode(ExprNode::Literal);
                n->value = lower == u"true";
                return n;
            }
            auto n = makeNode(ExprNode::Variable);
            n->name = lower;
            return n;
        }
        case Token::Op:
            if (t.text == u"[") {
                // An array of values, as Format takes them: Format('%2.2f', [x]).
                ++m_p;
                auto n = makeNode(ExprNode::Call);
                n->name = QStringLiteral("[]");
                while (!isOp("]")) {
                    ExprPtr item = parseOr();
                    if (!item)
                        return nullptr;
                    n->args.push_back(item);
                    if (isOp(","))
                        ++m_p;
                    else if (!isOp("]"))
                        return nullptr;
                }
                ++m_p;
                return n;
            }
            if (t.text == u"(") {
                ++m_p;
                ExprPtr inner = parseOr();
                if (!inner || !isOp(")"))
                    return nullptr;
                ++m_p;
                return inner;
            }
            return nullptr;
        case Token::End:
            return nullptr;
        }
        return nullptr;
    }

    std::vector<Token> m_t;
    size_t m_p = 0;
};

bool isDateTime(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate;
}

// Dates come from the database as text ("2016-06-23 10:20:30"); in date arithmetic they count as dates.
bool isDateText(const QVariant& v)
{
    double ignored = 0;
    return v.metaType().id() == QMetaType::QString && !ValueNumber(v, &ignored) &&
           ParseStoredDateTime(v).isValid();
}

bool isTextValue(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

QDateTime toDateTime(const QVariant& v)
{
    return ParseStoredDateTime(v);
}

double daysOf(const QDateTime& dt)
{
    // Delphi's date number: days since 1899-12-30, the time of day as the fraction.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.msecsTo(dt) / 86400000.0;
}

QDateTime dateOfDays(double days)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

int compareValues(const QVariant& a, const QVariant& b)
{
    double x = 0;
    double y = 0;
    if (isDateTime(a) || isDateTime(b)) {
        const QDateTime da = toDateTime(a);
        const QDateTime db = toDateTime(b);
        if (da.isValid() && db.isValid())
            return da < db ? -1 : da > db ? 1 : 0;
    }
    const bool bothText = isTextValue(a) && isTextValue(b);
    if (!bothText && ValueNumber(a, &x) && ValueNumber(b, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    return QString::compare(ValueText(a), ValueText(b));
}

void warnUnknownFunction(const QString& name)
{
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(name))
        return;
    reported.insert(name);
    qWarning("layout expression: function %s is not supported and prints empty", qPrintable(name));
}

QVariant evaluateBinary(const ExprNode& n, const ExprContext& ctx)
{
    const QString& op = n.name;
    const QVariant a = EvaluateExpression(*n.args[0], ctx);
    if (op == u"and" || op == u"or" || op == u"xor") {
        const bool x = a.toBool();
        if (op == u"and" && !x)
            return false;
        if (op == u"or" && x)
            return true;
        const bool y = EvaluateExpression(*n.args[1], ctx).toBool();
        return op == u"xor" ? x != y : y;
    }
    const QVariant b = EvaluateExpression(*n.args[1], ctx);
    if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=") {
        const int c = compareValues(a, b);
        if (op == u"=")
            return c == 0;
        if (op == u"<>")
            return c != 0;
        if (op == u"<")
            return c < 0;
        if (op == u">")
            return c > 0;
        if (op == u"<=")
            return c <= 0;
        return c >= 0;
    }
    if (op == u"+" || op == u"-") {
        if ((isDateTime(a) || isDateText(a)) && !isDateTime(b) && !isTextValue(b)) {
            double days = 0;
            if (ValueNumber(b, &days))
                return dateOfDays(daysOf(toDateTime(a)) + (op == u"+" ? days : -days));
        }
        if (op == u"-" && isDateTime(a) && isDateTime(b))
            return daysOf(toDateTime(a)) - daysOf(toDateTime(b));
        double x = 0;
        double y = 0;
        const bool textJoin =
            op == u"+" && (isTextValue(a) || isTextValue(b)) &&
            ((isTextValue(a) && isTextValue(b)) || !ValueNumber(a, &x) || !ValueNumber(b, &y));
        if (textJoin)
            return ValueText(a) + ValueText(b);
        if (!ValueNumber(a, &x) || !ValueNumber(b, &y))
            return QVariant();
        return op == u"+" ? x + y : x - y;
    }
    double x = 0;
    double y = 0;
    if (!ValueNumber(a, &x) || !ValueNumber(b, &y))
        return QVariant();
    if (op == u"*")
        return x * y;
    if (op == u"/")
        return y == 0 ? QVariant() : QVariant(x / y);
    if (op == u"div")
        return y == 0 ? QVariant() : QVariant(std::trunc(x / y));
    if (op == u"mod")
        return y == 0 ? QVariant() : QVariant(std::fmod(std::trunc(x), std::trunc(y)));
    return QVariant();
}

// Delphi's Format: %d %s %f %n %m %e %g %x with width and precision, the values taken in turn from the array.
QString formatValues(const QString& format, const std::vector<QVariant>& values)
{
    static const QRegularExpression conversion(QStringLiteral("%(-?\\d*(?:\\.\\d+)?)([dsfnmegxDSFNMEGX%])"));
    QString out;
    qsizetype at = 0;
    size_t next = 0;
    for (auto it = conversion.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QChar kind = m.captured(2).at(0).toLower();
        if (kind == u'%') {
            out += u'%';
            continue;
        }
        const QVariant v = next < values.size() ? values[next++] : QVariant();
        double x = 0;
        const bool isNumber = ValueNumber(v, &x);
        QString piece;
        if (kind == u's' || !isNumber) {
            piece = ValueText(v);
        } else if (kind == u'd') {
            piece = QString::number(qint64(std::trunc(x)));
        } else if (kind == u'x') {
            piece = QString::number(qint64(std::trunc(x)), 16).toUpper();
        } else {
            piece = FormatNumber(x, m.captured(0));
        }
        const QString width = m.captured(1).section(u'.', 0, 0);
        const int w = width.toInt();
        if (w != 0 && piece.size() < std::abs(w))
            piece = w < 0 ? piece.leftJustified(-w) : piece.rightJustified(w);
        out += piece;
    }
    out += format.mid(at);
    return out;
}

QVariant evaluateCall(const ExprNode& n, const ExprContext& ctx)
{
    const QString& f = n.name;
    if (n.isAggregate())
        return ctx.aggregate(n);
    if (f == u"iif") {
        if (n.args.size() != 3)
            return QVariant();
        return EvaluateExpression(*n.args[EvaluateExpression(*n.args[0], ctx).toBool() ? 1 : 2], ctx);
    }
    std::vector<QVariant> a;
    a.reserve(n.args.size());
    for (const ExprPtr& arg : n.args)
        a.push_back(EvaluateExpression(*arg, ctx));
    auto text = [&](size_t i) { return i < a.size() ? ValueText(a[i]) : QString(); };
    auto number = [&](size_t i) {
        double v = 0;
        return i < a.size() && ValueNumber(a[i], &v) ? v : 0.0;
    };
    if (f == u"[]")
        return a.empty() ? QVariant() : a.front();
    if (f == u"format") {
        if (n.args.size() < 2)
            return text(0);
        std::vector<QVariant> values;
        if (n.args[1]->kind == ExprNode::Call && n.args[1]->name == u"[]") {
            for (const ExprPtr& item : n.args[1]->args)
                values.push_back(EvaluateExpression(*item, ctx));
        } else {
            values.push_back(a[1]);
        }
        return formatValues(text(0), values);
    }
    if (f == u"uppercase")
        return text(0).toUpper();
    if (f == u"lowercase")
        return text(0).toLower();
    if (f == u"trim")
        return text(0).trimmed();
    if (f == u"length")
        return double(text(0).size());
    if (f == u"copy") {
        // Pascal counts from 1; a start before the text starts at its beginning.
        const QString s = text(0);
        const qsizetype start = std::max<qsizetype>(1, qsizetype(number(1)));
        const qsizetype count = std::max<qsizetype>(0, qsizetype(number(2)));
        return s.mid(start - 1, count);
    }
    if (f == u"pos")
        return double(text(1).indexOf(text(0)) + 1);
    if (f == u"formatfloat") {
        double v = 0;
        if (a.size() < 2 || !ValueNumber(a[1], &v))
            return QVariant();
        return FormatNumber(v, text(0));
    }
    if (f == u"formatdatetime") {
        if (a.size() < 2)
            return QVariant();
        const QDateTime dt = toDateTime(a[1]);
        if (!dt.isValid())
            return QVariant();
        return FormatDelphiDateTime(dt, text(0));
    }
    if (f == u"inttostr" || f == u"floattostr")
        return a.empty() ? QVariant() : QVariant(ValueText(a[0]));
    if (f == u"strtofloat" || f == u"strtoint" || f == u"val") {
        double v = 0;
        if (a.empty() || !ValueNumber(a[0], &v))
            return QVariant();
        return f == u"strtoint" ? std::trunc(v) : v;
    }
    if (f == u"round")
        return double(std::llround(number(0)));
    if (f == u"trunc" || f == u"int")
        return std::trunc(number(0));
    if (f == u"abs")
        return std::abs(number(0));
    if (f == u"date" || f == u"today")
        return QDate::currentDate().startOfDay();
    if (f == u"now")
        return QDateTime::currentDateTime();
    if (f == u"time")
        return QDateTime::currentDateTime();
    if (f == u"datetostr") {
        const QDateTime dt = a.empty() ? QDateTime() : toDateTime(a[0]);
        return dt.isValid() ? QVariant(dt.date().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    if (f == u"datetimetostr") {
        const QDateTime dt = a.empty() ? QDateTime() : toDateTime(a[0]);
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : QVariant();
    }
    warnUnknownFunction(f);
    return QVariant();
}

} // namespace

bool ExprNode::isAggregate() const
{
    return kind == Call &&
           (name == u"sum" || name == u"count" || name == u"avg" || name == u"min" || name == u"max");
}

QString ExprNode::aggregateBand() const
{
    // COUNT(Band) names the band alone; the others name it after the value.
    const size_t at = name == u"count" ? 0 : 1;
    if (at < args.size() && args[at]->kind == Variable)
        return args[at]->name;
    return QString();
}

ExprPtr ParseExpression(const QString& text)
{
    std::vector<Token> tokens;
    if (!Lexer(text).run(tokens))
        return nullptr;
    return Parser(std::move(tokens)).parse();
}

QVariant EvaluateExpression(const ExprNode& n, const ExprContext& ctx)
{
    switch (n.kind) {
    case ExprNode::Literal:
        return n.value;
    case ExprNode::Field:
        return ctx.field(n.name, n.field);
    case ExprNode::Variable:
        return ctx.variable(n.name);
    case ExprNode::Unary: {
        const QVariant v = EvaluateExpression(*n.args[0], ctx);
        if (n.name == u"not")
            return !v.toBool();
        double x = 0;
        return ValueNumber(v, &x) ? QVariant(-x) : QVariant();
    }
    case ExprNode::Binary:
        return evaluateBinary(n, ctx);
    case ExprNode::Call:
        return evaluateCall(n, ctx);
    }
    return QVariant();
}

void CollectAggregates(const ExprPtr& node, std::vector<const ExprNode*>& out)
{
    if (!node)
        return;
    if (node->isAggregate()) {
        out.push_back(node.get());
        return;
    }
    for (const ExprPtr& a : node->args)
        CollectAggregates(a, out);
}

bool UsesVariable(const ExprNode& node, const QString& lowerName)
{
    if (node.kind == ExprNode::Variable && node.name == lowerName)
        return true;
    for (const ExprPtr& a : node.args) {
        if (UsesVariable(*a, lowerName))
            return true;
    }
    return false;
}

QString ValueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return QLocale::c().toString(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

bool ValueNumber(const QVariant& v, double* number)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *number = v.toDouble();
        return true;
    case QMetaType::Bool:
        *number = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            *number = d;
        return ok;
    }
    default:
        return false;
    }
}

} // namespace report
