#include "OperationLogQuery.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "LanguageHelper.h"
#include "ReceiptListQuery.h"

#include <QRegularExpression>

namespace {

// The length of detail read for the list: a deleted receipt's detail holds every line; the list shows its
// beginning and the detail pane the rest.
constexpr int kListedDetailLength = 160;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool refused(QString* error)
{
    if (IsAdminNow())
        return false;
    setError(error, QStringLiteral("只有管理员才能查看操作日志！"));
    return true;
}

struct Condition
{
    QString where;
    QVariantList params;
};

Condition conditionOf(const OperationLogFilter& filter, const QDateTime& now)
{
    QStringList parts;
    Condition condition;
    if (const auto period = ReceiptListPeriod(filter.period, now, filter.from, filter.to)) {
        parts << QStringLiteral("LogTime between ? and ?");
        condition.params << period->first << period->second;
    }
    if (!filter.userName.isEmpty()) {
        parts << QStringLiteral("UserName = ?");
        condition.params << filter.userName;
    }
    if (!filter.action.isEmpty()) {
        parts << QStringLiteral("Action = ?");
        condition.params << filter.action;
    }
    if (!filter.search.isEmpty()) {
        // Both sides are folded by the database's own lower(), so the two agree on every letter it folds.
        parts << QStringLiteral("(lower(coalesce(ReceiptNO, '')) like lower(?) escape '\\'"
                                " or lower(coalesce(UserName, '')) like lower(?) escape '\\'"
                                " or lower(coalesce(Detail, '')) like lower(?) escape '\\')");
        const QString pattern = LikeContaining(filter.search);
        condition.params << pattern << pattern << pattern;
    }
    if (!parts.isEmpty())
        condition.where = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return condition;
}

} // namespace

std::optional<OperationLogRows> ReadOperationLog(const OperationLogFilter& filter, const QDateTime& now,
                                                 QString* error)
{
    if (refused(error))
        return std::nullopt;
    const Condition condition = conditionOf(filter, now);
    OperationLogRows result;
    {
        RowReader count(QStringLiteral(" select count(*) from tb_OperationLog") + condition.where,
                        condition.params);
        if (!count.next()) {
            setError(error, count.errorReport());
            return std::nullopt;
        }
        result.total = qint64(count.number(0));
    }
    RowReader reader(QStringLiteral(" select ID, LogTime, UserName, Action, ReceiptNO, substr(Detail, 1, %1)"
                                    " from tb_OperationLog")
                             .arg(kListedDetailLength) +
                         condition.where +
                         QStringLiteral(" order by ID desc limit %1").arg(kOperationLogShownRows),
                     condition.params);
    QByteArray oneLine;
    while (reader.next()) {
        result.rows.beginRow();
        for (int column = 0; column < 5; ++column)
            result.rows.addCell(reader.text(column));
        oneLine = reader.text(5).toByteArray();
        oneLine.replace('\n', "  ");
        result.rows.addCell(oneLine);
        result.rows.endRow();
    }
    if (!reader.result()) {
        setError(error, reader.errorReport());
        return std::nullopt;
    }
    return result;
}

QString OperationLogDetail(qint64 id)
{
    if (refused(nullptr))
        return QString();
    return GetStringList(QStringLiteral(" select Detail from tb_OperationLog where ID = ?"), {id})
        .value_or(QStringList())
        .value(0);
}

QStringList OperationLogUsers()
{
    if (refused(nullptr))
        return {};
    return GetStringList(QStringLiteral(" select distinct UserName from tb_OperationLog order by UserName"))
        .value_or(QStringList());
}

std::optional<SheetTable> OperationLogSheet(const OperationLogFilter& filter, const QDateTime& now,
                                            QString* error)
{
    if (refused(error))
        return std::nullopt;
    const Condition condition = conditionOf(filter, now);
    RowReader reader(
        QStringLiteral(" select LogTime, UserName, Action, ReceiptNO, Detail from tb_OperationLog") +
            condition.where + QStringLiteral(" order by ID desc limit %1").arg(kOperationLogShownRows),
        condition.params);
    SheetTable sheet;
    sheet.sheetName = QStringLiteral("操作日志");
    sheet.headings = {QStringLiteral("时间"), QStringLiteral("操作用户"), QStringLiteral("操作"),
                      QStringLiteral("收据编号"), QStringLiteral("操作内容")};
    while (reader.next()) {
        QStringList row;
        for (int column = 0; column < 5; ++column)
            row << QString::fromUtf8(reader.text(column));
        sheet.rows.push_back(row);
    }
    if (!reader.result()) {
        setError(error, reader.errorReport());
        return std::nullopt;
    }
    return sheet;
}

namespace {

// The labels whose value is itself a word of the program rather than data.
bool valueIsProgramWord(const QString& label)
{
    static const QStringList labels{QStringLiteral("用户权限"), QStringLiteral("状态"),
                                    QStringLiteral("明细"), QStringLiteral("还原前的数据"),
                                    QStringLiteral("修改前")};
    return labels.contains(label);
}

QString shownValue(const QString& value)
{
    static const QRegularExpression lineCount(QStringLiteral("^(\\d+) 行$"));
    if (const QRegularExpressionMatch count = lineCount.match(value); count.hasMatch())
        return TranslatePattern(QStringLiteral("%1 行"), count.captured(1));
    return TranslateText(value);
}

QString shownLine(const QString& line)
{
    if (const QString whole = TranslateText(line); whole != line)
        return whole;
    static const QRegularExpression linesHeading(
        QStringLiteral("^明细 (\\d+) 行（课程项目 \\| 单位 \\| 数量 \\| 单价 \\| 金额 \\| 明细备注）(：?)$"));
    if (const QRegularExpressionMatch heading = linesHeading.match(line); heading.hasMatch())
        return TranslatePattern(
                   QStringLiteral("明细 %1 行（课程项目 | 单位 | 数量 | 单价 | 金额 | 明细备注）"),
                   heading.captured(1)) +
               (heading.captured(2).isEmpty() ? QString() : QStringLiteral(":"));
    const qsizetype colon = line.indexOf(u'：');
    if (colon <= 0)
        return line;
    const QString label = line.left(colon);
    const QString shownLabel = TranslateText(label);
    // A text before a colon that the program does not know is part of the data.
    if (shownLabel == label)
        return line;
    QString value = line.mid(colon + 1);
    if (valueIsProgramWord(label)) {
        QStringList sides = value.split(QStringLiteral(" → "));
        for (QString& side : sides)
            side = shownValue(side);
        value = sides.join(QStringLiteral(" → "));
    }
    return shownLabel + QStringLiteral(": ") + value;
}

} // namespace

QString ShownLogDetail(const QString& detail, const QString& separator)
{
    if (CurrentLanguageName == kDefaultLanguage)
        return detail;
    QStringList lines = detail.split(separator);
    for (QString& line : lines)
        line = shownLine(line);
    return lines.join(separator);
}
