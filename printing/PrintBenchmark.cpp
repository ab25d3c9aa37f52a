#include "PrintBenchmark.h"

#include "ReportEngine.h"
#include "ReportRenderer.h"

#include <QElapsedTimer>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <limits>

using namespace report;

namespace {

struct Receipt
{
    DataSet setting;
    DataSet main;
    DataSet detail;
};

Receipt makeReceipt(int lines)
{
    Receipt r{
        DataSet(QStringLiteral("Setting"), {QStringLiteral("id"), QStringLiteral("Logo"),
                                            QStringLiteral("QRCode"), QStringLiteral("ReceiptTitle"),
                                            QStringLiteral("BottomRemark"), QStringLiteral("RightRemark")}),
        DataSet(QStringLiteral("Main"),
                {QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptDate"), QStringLiteral("StudentName"),
                 QStringLiteral("TotalMoney"), QStringLiteral("TotalMoneyBig"), QStringLiteral("PayType")}),
        DataSet(QStringLiteral("Detail"),
                {QStringLiteral("index"), QStringLiteral("Product"), QStringLiteral("ProUnit"),
                 QStringLiteral("Price"), QStringLiteral("Num"), QStringLiteral("SubTotal"),
                 QStringLiteral("Remark"), QStringLiteral("Money1"), QStringLiteral("Money2"),
                 QStringLiteral("Money3"), QStringLiteral("Money4"), QStringLiteral("Money5"),
                 QStringLiteral("Money6"), QStringLiteral("Money7"), QStringLiteral("Money8"),
                 QStringLiteral("Money9")})};
    r.setting.addRow({1, QString(), QString(), QStringLiteral("收 款 收 据"),
                      QStringLiteral("请妥善保管本收据"), QStringLiteral("白联：存根")});
    r.main.addRow({QStringLiteral("SJ000001"), QStringLiteral("2016-06-23 10:20:30"),
                   QStringLiteral("张小明"), 125.0 * lines, QStringLiteral("壹万元整"),
                   QStringLiteral("微信")});
    for (int i = 1; i <= lines; ++i)
        r.detail.addRow({i, QStringLiteral("课程项目 %1").arg(i), QStringLiteral("期"), 125.0, 1, 125.0,
                         QStringLiteral("备注"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("￥"),
                         QString(), QString(), QString()});
    return r;
}

QString htmlOf(const Receipt& r, int lines)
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
        for (int c = 0; c < 5; ++c)
            html += QStringLiteral("<td>") + r.detail.value(i, c).toString() + QStringLiteral("</td>");
        for (int c = 15; c >= 7; --c)
            html += QStringLiteral("<td>") + r.detail.value(i, c).toString() + QStringLiteral("</td>");
        html += QStringLiteral("<td>") + r.detail.value(i, 6).toString() + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table><p>合计人民币（大写）：壹万元整 ￥6,250.00</p></body></html>");
    return html;
}

} // namespace

PrintBenchmarkResult BenchmarkReceiptPdf(const QString& layoutPath, const QString& workFolder, int lines,
                                         int rounds)
{
    PrintBenchmarkResult result;
    const Receipt receipt = makeReceipt(lines);
    const QString html = htmlOf(receipt, lines);
    double best = std::numeric_limits<double>::max();
    double bestFloor = std::numeric_limits<double>::max();
    for (int round = 0; round <= rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ReportEngine engine;
        if (!engine.loadFromFile(layoutPath, &result.error))
            return result;
        engine.addDataSet(receipt.setting);
        engine.addDataSet(receipt.main);
        engine.addDataSet(receipt.detail);
        engine.prepare();
        if (!WritePdf(workFolder + QStringLiteral("/bench-ours.pdf"), engine.prepared(), &result.error))
            return result;
        result.pages = int(engine.prepared().pages.size());
        const double ours = timer.nsecsElapsed() / 1e6;

        timer.restart();
        QTextDocument document;
        document.setHtml(html);
        QPdfWriter writer(workFolder + QStringLiteral("/bench-floor.pdf"));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A5));
        document.print(&writer);
        const double floor = timer.nsecsElapsed() / 1e6;
        if (round > 0) { // the first round loads fonts for both
            best = std::min(best, ours);
            bestFloor = std::min(bestFloor, floor);
        }
    }
    result.oursMs = best;
    result.floorMs = bestFloor;
    return result;
}
