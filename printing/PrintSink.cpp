#include "PrintSink.h"

#include "LanguageHelper.h"

#include "ReportRenderer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

PrintSink* g_defaultSink = nullptr;

void paintOnPrinter(QPrinter* printer, const report::PreparedReport& report)
{
    if (report.pages.empty())
        return;
    printer->setFullPage(true);
    printer->setPageLayout(report::PageLayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    report::RenderPages(painter, *printer, report);
    painter.end();
}

} // namespace

bool DialogPrintSink::output(const report::PreparedReport& report, bool preview, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(QStringLiteral("票安通"));
    printer.setDocName(QStringLiteral("收据"));
    printer.setFullPage(true);
    if (!report.pages.empty())
        printer.setPageLayout(report::PageLayoutOf(report.pages.front()));
    printer.setCopyCount(std::max(1, copies));
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_parent);
        dialog.setWindowTitle(TranslateText(QStringLiteral("预览收据")));
        dialog.resize(1000, 760);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&report](QPrinter* p) { paintOnPrinter(p, report); });
        dialog.exec();
        return true;
    }
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(TranslateText(QStringLiteral("打印收据")));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paintOnPrinter(&printer, report);
    return true;
}

bool PdfFileSink::output(const report::PreparedReport& report, bool preview, int copies)
{
    ++m_calls;
    m_lastPreview = preview;
    m_lastCopies = copies;
    m_lastPages = int(report.pages.size());
    report::PreparedReport all;
    const int times = preview ? 1 : std::max(1, copies);
    for (int i = 0; i < times; ++i)
        all.pages.insert(all.pages.end(), report.pages.begin(), report.pages.end());
    return report::WritePdf(m_path, all, &m_error);
}

void SetDefaultPrintSink(PrintSink* sink)
{
    g_defaultSink = sink;
}

PrintSink* DefaultPrintSink()
{
    return g_defaultSink;
}
