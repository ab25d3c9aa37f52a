#include "PrintSink.h"

#include "LanguageHelper.h"
#include "WindowPlacement.h"

#include "ReportRenderer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

PrintSink* g_defaultSink = nullptr;

// The pages in the order the printer receives them: a printer that makes copies itself gets one set, any other
// (a file, most of all) every copy, collated or not as the dialog says.
report::PreparedReport pagesForPrinter(const QPrinter& printer, const report::PreparedReport& report)
{
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    report::PreparedReport all;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            all.pages.insert(all.pages.end(), report.pages.begin(), report.pages.end());
    } else {
        for (const report::PreparedPage& page : report.pages)
            all.pages.insert(all.pages.end(), size_t(copies), page);
    }
    return all;
}

void paintOnPrinter(QPrinter* printer, const report::PreparedReport& report, bool onPrinterPaper)
{
    if (report.pages.empty())
        return;
    // On the user's paper, painting starts inside the margins the printer cannot reach.
    printer->setFullPage(!onPrinterPaper);
    if (!onPrinterPaper)
        printer->setPageLayout(report::PageLayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    report::RenderPages(painter, *printer, pagesForPrinter(*printer, report), onPrinterPaper);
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
        FitOnScreen(&dialog, QSize(1000, 760));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&report](QPrinter* p) { paintOnPrinter(p, report, false); });
        dialog.exec();
        return true;
    }
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(TranslateText(QStringLiteral("打印收据")));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PrintOnPrinter(printer, report);
    return true;
}

void PrintOnPrinter(QPrinter& printer, const report::PreparedReport& report)
{
    if (report.pages.empty())
        return;
    // A paper or orientation the user picked in the dialog is kept: an office whose printer holds only A4
    // prints the half-sheet receipt on A4, at its true size.
    const QPageLayout own = report::PageLayoutOf(report.pages.front());
    const QPageLayout chosen = printer.pageLayout();
    const bool userPaper = !chosen.pageSize().isEquivalentTo(own.pageSize()) ||
                           chosen.orientation() != own.orientation();
    paintOnPrinter(&printer, report, userPaper);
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
