#include "DialogPrintSink.h"

#include "DesktopPrompts.h"
#include "LanguageHelper.h"
#include "PrinterPaper.h"
#include "WindowPlacement.h"

#include "ReportRenderer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The pages in the order the printer receives them: a printer that makes copies itself gets one set, any
// other (a file, most of all) every copy, collated or not as the dialog says.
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

void paintOnPrinter(QPrinter* printer, const report::PreparedReport& report, bool onPrinterPaper,
                    bool shrinkToFit = false)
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
    report::RenderPages(painter, *printer, pagesForPrinter(*printer, report), onPrinterPaper, shrinkToFit);
    painter.end();
}

// The layout's paper as the print dialog should offer it: under its standard name where it is one within a
// millimetre (a printer lists "A5", not a custom 148.5 × 210 mm), so that the dialog opens on that paper.
QPageLayout DialogPageLayout(const report::PreparedPage& page)
{
    QPageLayout layout = report::PageLayoutOf(page);
    const QPageSize near(layout.pageSize().size(QPageSize::Millimeter), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    if (near.id() != QPageSize::Custom)
        layout.setPageSize(near);
    return layout;
}

} // namespace

bool DialogPrintSink::output(const report::PreparedReport& report, bool preview, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(TranslateText(QStringLiteral("票安通")));
    // The print dialog offers the document's name as the file name when printing to a file.
    printer.setDocName(QFileInfo(TranslateText(QStringLiteral("收据.pdf"))).completeBaseName());
    printer.setFullPage(true);
    if (!report.pages.empty())
        printer.setPageLayout(DialogPageLayout(report.pages.front()));
    printer.setCopyCount(std::max(1, copies));
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_parent);
        dialog.setWindowTitle(TranslateText(QStringLiteral("预览收据")));
        FitOnScreen(&dialog, QSize(1000, 760));
        // The zoom box must show a factor such as "114.1%" whole.
        for (QComboBox* zoom : dialog.findChildren<QComboBox*>()) {
            zoom->setMinimumContentsLength(7);
            zoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        }
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&report](QPrinter* p) { paintOnPrinter(p, report, false); });
        dialog.exec();
        return true;
    }
    if (report.pages.empty())
        return false;
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(TranslateText(QStringLiteral("打印收据")));
    const report::PreparedPage& first = report.pages.front();
    const QPageLayout own = DialogPageLayout(first);
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    const auto printerName = [&] { return printers ? printers->currentText() : printer.printerName(); };
    const auto offerPaper = [&] {
        PresetDialogPaper(dialog, RememberedPaper(m_layoutName, printerName()).value_or(own));
    };
    offerPaper();
    // Another printer in the dialog starts again from its own default paper; it gets the receipt's too.
    if (printers)
        QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, offerPaper);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const SmallPaper small = SettleSmallPaper(printer, QSizeF(first.paperWidth, first.paperHeight));
    RememberPaper(m_layoutName, printerName(), printer.pageLayout(), own);
    if (small == SmallPaper::Cancel)
        return false;
    PrintOnPrinter(printer, report, small == SmallPaper::Shrink);
    return true;
}

void PrintOnPrinter(QPrinter& printer, const report::PreparedReport& report, bool shrinkToFit)
{
    if (report.pages.empty())
        return;
    // A paper or orientation the user picked in the dialog is kept: an office whose printer holds only A4
    // prints the half-sheet receipt on A4, at its true size. The layout's own paper offered under its
    // standard name (half of A4 as A5) is still the layout's paper.
    const bool ownPaper = SamePaper(printer.pageLayout(), report::PageLayoutOf(report.pages.front()));
    paintOnPrinter(&printer, report, !ownPaper, shrinkToFit);
}

void InstallDialogPrintSinks()
{
    SetDesktopPrintSinkMaker([](const QString& layoutName) -> std::unique_ptr<PrintSink> {
        return std::make_unique<DialogPrintSink>(Prompts::parentWindow(), layoutName);
    });
}
