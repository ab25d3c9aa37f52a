#pragma once

#include "PrintSink.h"

#include <QString>

class QPrinter;
class QWidget;

// Preview: QPrintPreviewDialog on the prepared pages (zoom, page navigation, print, PDF export).
// Print: the system's print dialog first, with the copies preset and the paper of the layout `layoutName` (or
// the one last chosen there for that layout on that printer); a paper too small for the receipt is said.
class DialogPrintSink : public PrintSink
{
public:
    explicit DialogPrintSink(QWidget* parent = nullptr, const QString& layoutName = QString())
        : m_parent(parent), m_layoutName(layoutName)
    {
    }
    bool output(const report::PreparedReport& report, bool preview, int copies) override;

private:
    QWidget* m_parent;
    QString m_layoutName;
};

// Prints on a printer set up by the print dialog: on the layout's own paper, or on the paper the user chose
// there (each page at its true size from the printable area's top-left corner); a printer that cannot make
// copies itself (a file) gets every copy. `shrinkToFit` makes pages larger than the user's paper smaller.
void PrintOnPrinter(QPrinter& printer, const report::PreparedReport& report, bool shrinkToFit = false);

// Makes the dialogs above the way pages reach the person (SetDesktopPrintSinkMaker); once at start.
void InstallDialogPrintSinks();
