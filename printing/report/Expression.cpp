#include "Expression.h"

#include "LanguageHelper.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace report {

namespace {

// "[<x> #n%2.2f]": a '#' outside quotes and references, after the expression, followed by the format's kind.
qsizetype inlineFormatAt(const QString& e)
{
    QChar quote;
    int angle = 0;
    for (qsizetype i = 0; i + 1 < e.size(); ++i) {
        const QChar c = e.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'<') {
            ++angle;
        } else if (c == u'>') {
            angle = std::max(0, angle - 1);
        } else if (c == u'#' && angle == 0 && i > 0) {
            const QChar kind = e.at(i + 1).toLower();
            const QChar before = e.at(i - 1);
            if ((kind == u'n' || kind == u'd' || kind == u'b') &&
                (before.isSpace() || before == u'>' || before == u')' || before == u'"' || before == u'\''))
                return i;
        }
    }
    return -1;
}

TextSegment compileExpression(const QString& inner)
{
    TextSegment seg;
    seg.text = QStringLiteral("[") + inner + QStringLiteral("]");
    QString e = inner.trimmed();
    const qsizetype format = inlineFormatAt(e);
    if (format > 0) {
        const QChar kind = e.at(format + 1).toLower();
        seg.formatKind = kind == u'n' ? fkNumeric : kind == u'd' ? fkDateTime : fkBoolean;
        seg.formatString = e.mid(format + 2);
        e = e.left(format).trimmed();
    }
    const QString whole = e;
    if (e.startsWith(u'<') && e.endsWith(u'>'))
        e = e.mid(1, e.size() - 2).trimmed();
    static const QRegularExpression quotedField(QStringLiteral("^([A-Za-z_][\\w]*)\\s*\\.\\s*\"([^\"]*)\"$"));
    static const QRegularExpression plainField(
        QStringLiteral("^([A-Za-z_][\\w]*)\\s*\\.\\s*([A-Za-z_][\\w]*)$"));
    QRegularExpressionMatch m = quotedField.match(e);
    if (!m.hasMatch())
        m = plainField.match(e);
    if (m.hasMatch()) {
        seg.kind = TextSegment::Field;
        seg.dataSet = m.captured(1).toLower();
        seg.field = m.captured(2).trimmed().toLower();
        return seg;
    }
    const QString word = e.toLower();
    if (word == u"page#" || word == u"page")
        seg.kind = TextSegment::PageNumber;
    else if (word == u"totalpages#" || word == u"totalpages")
        seg.kind = TextSegment::TotalPages;
    else if (word == u"line#" || word == u"line")
        seg.kind = TextSegment::LineNumber;
    else if (word == u"date")
        seg.kind = TextSegment::Date;
    else if (word == u"time")
        seg.kind = TextSegment::Time;
    else if ((seg.expression = ParseExpression(whole)))
        seg.kind = TextSegment::Expression;
    else
        seg.kind = TextSegment::Unknown;
    return seg;
}

// Finds the bracket closing the one at `open`, skipping quoted text and nested brackets.
qsizetype closingBracket(const QString& text, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

int decimalsOf(const QString& fmt, int fallback)
{
    static const QRegularExpression printfLike(QStringLiteral("%-?\\d*(?:\\.(\\d+))?[nfmgde]"));
    const QRegularExpressionMatch m = printfLike.match(fmt);
    if (m.hasMatch())
        return m.captured(1).isEmpty() ? fallback : m.captured(1).toInt();
    return fallback;
}

} // namespace

std::vector<TextSegment> CompileText(const QString& text)
{
    std::vector<TextSegment> out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'[') {
            const qsizetype close = closingBracket(text, i);
            if (close > i) {
                if (!literal.isEmpty()) {
                    out.push_back({TextSegment::Literal, literal, {}, {}, {}, -1, {}});
                    literal.clear();
                }
                out.push_back(compileExpression(text.mid(i + 1, close - i - 1)));
                i = close + 1;
                continue;
            }
        }
        literal.append(c);
        ++i;
    }
    if (!literal.isEmpty())
        out.push_back({TextSegment::Literal, literal, {}, {}, {}, -1, {}});
    return out;
}

std::vector<TextProblem> FindTextProblems(const QString& text, const QHash<QString, QSet<QString>>& known)
{
    std::vector<TextProblem> problems;
    auto checkField = [&](const QString& dataSet, const QString& field, const QString& what) {
        const auto set = known.constFind(dataSet);
        if (set == known.constEnd())
            problems.push_back({TextProblem::UnknownDataSet, what});
        else if (!set->contains(field))
            problems.push_back({TextProblem::UnknownField, what});
    };
    std::function<void(const ExprNode&, const QString&)> walk = [&](const ExprNode& node,
                                                                    const QString& what) {
        if (node.kind == ExprNode::Field)
            checkField(node.name, node.field, what);
        for (const ExprPtr& arg : node.args)
            walk(*arg, what);
    };
    // The same walk as CompileText: an opening bracket without its closing one stays literal text there.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'[')
            continue;
        const qsizetype close = closingBracket(text, i);
        if (close < 0) {
            constexpr int kShown = 24;
            problems.push_back(
                {TextProblem::Unclosed,
                 text.mid(i, kShown) + (text.size() - i > kShown ? QStringLiteral("…") : QString())});
            continue;
        }
        const TextSegment segment = compileExpression(text.mid(i + 1, close - i - 1));
        if (segment.kind == TextSegment::Field)
            checkField(segment.dataSet, segment.field, segment.text);
        else if (segment.kind == TextSegment::Expression && segment.expression)
            walk(*segment.expression, segment.text);
        else if (segment.kind == TextSegment::Unknown)
            problems.push_back({TextProblem::DoesNotParse, segment.text});
        i = close;
    }
    return problems;
}

QString FormatNumber(double value, const QString& formatString)
{
    const QString fmt = formatString.trimmed();
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l;
    }();
    if (fmt.isEmpty())
        return QLocale::c().toString(value, 'g', 15);
    if (fmt.startsWith(u'%')) {
        const QChar type = fmt.back().toLower();
        if (type == u'n' || type == u'm')
            return c.toString(value, 'f', decimalsOf(fmt, 2));
        if (type == u'f')
            return QString::number(value, 'f', decimalsOf(fmt, 2));
        if (type == u'e')
            return QString::number(value, 'e', decimalsOf(fmt, 6));
        if (type == u'd')
            return QString::number(std::llround(value));
        return QString::number(value, 'g', 15);
    }
    if (fmt.contains(u'#') || fmt.contains(u'0')) {
        const qsizetype dot = fmt.indexOf(u'.');
        int decimals = 0;
        if (dot >= 0) {
            for (qsizetype i = dot + 1; i < fmt.size() && (fmt.at(i) == u'0' || fmt.at(i) == u'#'); ++i)
                ++decimals;
        }
        const bool grouped = fmt.left(dot < 0 ? fmt.size() : dot).contains(u',');
        QString number = grouped ? c.toString(value, 'f', decimals) : QString::number(value, 'f', decimals);
        // Text around the digits ("￥#,##0.00元") stays as written.
        static const QRegularExpression digits(QStringLiteral("[#0,.]+"));
        const QRegularExpressionMatch m = digits.match(fmt);
        if (m.hasMatch())
            return fmt.left(m.capturedStart()) + number + fmt.mid(m.capturedEnd());
        return number;
    }
    return QString::number(value, 'g', 15);
}

namespace {

// Month and weekday names follow the interface's language, not the system's: a Chinese interface prints
// 一月 and 星期一 on an office PC set up in English.
bool interfaceIsChinese()
{
    return CurrentLanguageName == kDefaultLanguage;
}

QString monthName(int month, bool full)
{
    static const char* const chinese[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                          "七月", "八月", "九月", "十月", "十一月", "十二月"};
    if (interfaceIsChinese())
        return QString::fromUtf8(chinese[month - 1]);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.monthName(month, full ? QLocale::LongFormat : QLocale::ShortFormat);
}

QString dayName(int dayOfWeek, bool full)
{
    static const char* const chinese[] = {"一", "二", "三", "四", "五", "六", "日"};
    if (interfaceIsChinese())
        return QString::fromUtf8(full ? "星期" : "周") + QString::fromUtf8(chinese[dayOfWeek - 1]);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.dayName(dayOfWeek, full ? QLocale::LongFormat : QLocale::ShortFormat);
}

} // namespace

QString FormatDelphiDateTime(const QDateTime& value, const QString& pattern)
{
    QString out;
    const QDate d = value.date();
    const QTime t = value.time();
    bool lastWasHour = false;
    qsizetype i = 0;
    auto runOf = [&](QChar ch) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == ch)
            ++n;
        return n;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i).toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(pattern.at(i), i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const qsizetype n = runOf(c);
        if (c == u'y') {
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
            lastWasHour = false;
        } else if (c == u'm') {
            if (n >= 3)
                out += monthName(d.month(), n >= 4);
            else if (lastWasHour)
                out += n == 2 ? two(t.minute()) : QString::number(t.minute());
            else
                out += n == 2 ? two(d.month()) : QString::number(d.month());
            lastWasHour = false;
        } else if (c == u'd') {
            if (n >= 3)
                out += dayName(d.dayOfWeek(), n >= 4);
            else
                out += n == 2 ? two(d.day()) : QString::number(d.day());
            lastWasHour = false;
        } else if (c == u'h') {
            out += n >= 2 ? two(t.hour()) : QString::number(t.hour());
            lastWasHour = true;
        } else if (c == u'n') {
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
            lastWasHour = false;
        } else if (c == u's') {
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
            lastWasHour = false;
        } else {
            out += pattern.mid(i, n);
            // A separator between hours and minutes ("hh:mm") keeps the minutes meaning.
            if (!(c == u':' || c.isSpace()))
                lastWasHour = false;
        }
        i += n;
    }
    return out;
}

QDateTime ParseStoredDateTime(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    for (const char* form :
         {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd", "yyyy-MM-dd hh:mm", "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(form));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

QString FormatValue(const QVariant& value, int formatKind, const QString& formatString, bool hideZeros)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool isNumber = false;
    double number = 0;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble();
        isNumber = true;
        break;
    default:
        break;
    }
    if (hideZeros) {
        if (!isNumber)
            number = value.toString().trimmed().toDouble(&isNumber);
        if (isNumber && number == 0)
            return QString();
    }
    if (formatKind == fkNumeric) {
        if (!isNumber)
            number = value.toString().trimmed().toDouble(&isNumber);
        if (isNumber)
            return FormatNumber(number, formatString);
    } else if (formatKind == fkDateTime) {
        const QDateTime dt = ParseStoredDateTime(value);
        if (dt.isValid())
            return FormatDelphiDateTime(dt, formatString);
    } else if (formatKind == fkBoolean) {
        const QStringList parts = formatString.split(u',');
        if (parts.size() == 2)
            return value.toBool() ? parts.at(1) : parts.at(0);
    }
    if (isNumber && value.metaType().id() == QMetaType::Double)
        return QLocale::c().toString(number, 'g', 15);
    return ValueText(value);
}

} // namespace report
