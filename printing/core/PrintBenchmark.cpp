#include "PrintBenchmark.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

QString htmlOf(int lines)
{
    QString html = QStringLiteral(
        "<html><body style=\"font-family:'WenQuanYi Micro Hei'; font-size:9pt\">"
        "<h2 align=center>收 款 收 据</h2><p>NO.SJ000001 &nbsp; 张小明 &nbsp; 2016 年 06 月 23 日</p>"
        "<table border=1 cellspacing=0 cellpadding=2 width=100%>"
        "<tr><th>序号</th><th>课程项目</th><th>单位</th><th>数量</th><th>单价</th>"
        "<th>百</th><th>十</th><th>万</th><th>千</th><th>百</th><th>十</th><th>元</th>"
        "<th>角</th><th>分</th><th>备注</th></tr>");
    for (int i = 0; i < lines; ++i) {
        html += QStringLiteral("<tr>");
        const QStringList cells = {QString::number(i + 1),
                                   QStringLiteral("课程项目 %1").arg(i + 1),
                                   QStringLiteral("期"),
                                   QStringLiteral("1"),
                                   QStringLiteral("125"),
                                   QString(),
                                   QString(),
                                   QString(),
                                   QStringLiteral("￥"),
                                   QStringLiteral("1"),
                                   QStringLiteral("2"),
                                   QStringLiteral("5"),
                                   QStringLiteral("0"),
                                   QStringLiteral("0"),
                                   QStringLiteral("备注")};
        for (const QString& cell : cells)
            html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p>合计人民币（大写）：壹万元整 ￥6,250.00</p></body></html>");
    return html;
}

} // namespace

bool PrintReceiptTableWithQt(const QString& path, int lines)
{
    QTextDocument document;
    document.setHtml(htmlOf(lines));
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A5));
    document.print(&writer);
    return QFileInfo(path).size() > 0;
}
