#pragma once

#include "ReportEngine.h"

#include <QString>

class QPrinter;
class QWidget;

// Where prepared receipt pages go. The program shows the preview or prints through the system's dialog; tests
// and exports write a PDF file instead.
class PrintSink
{
public:
    virtual ~PrintSink() = default;
    // `copies` is the number of times the whole sequence of pages is printed. Returns true when the pages
    // were shown or sent (a cancelled print dialog is not a failure of the program; it returns false
    // quietly).
    virtual bool output(const report::PreparedReport& report, bool preview, int copies) = 0;
};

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

// Writes every page, `copies` times over, to one PDF file.
class PdfFileSink : public PrintSink
{
public:
    explicit PdfFileSink(const QString& path) : m_path(path) {}
    bool output(const report::PreparedReport& report, bool preview, int copies) override;

    QString path() const { return m_path; }
    int calls() const { return m_calls; }
    bool lastWasPreview() const { return m_lastPreview; }
    int lastCopies() const { return m_lastCopies; }
    int lastPageCount() const { return m_lastPages; }
    QString error() const { return m_error; }

private:
    QString m_path;
    int m_calls = 0;
    bool m_lastPreview = false;
    int m_lastCopies = 0;
    int m_lastPages = 0;
    QString m_error;
};

// Prints on a printer set up by the print dialog: on the layout's own paper, or on the paper the user chose
// there (each page at its true size from the printable area's top-left corner); a printer that cannot make
// copies itself (a file) gets every copy. `shrinkToFit` makes pages larger than the user's paper smaller.
void PrintOnPrinter(QPrinter& printer, const report::PreparedReport& report, bool shrinkToFit = false);

// The sink PrintReceipt uses when none is given; tests install a PdfFileSink here (nullptr = the dialogs).
void SetDefaultPrintSink(PrintSink* sink);
PrintSink* DefaultPrintSink();
