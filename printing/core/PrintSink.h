#pragma once

#include "ReportEngine.h"

#include <QString>

#include <functional>
#include <memory>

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

// The sink PrintReceipt uses when none is given; tests install a PdfFileSink here (nullptr = the dialogs).
void SetDefaultPrintSink(PrintSink* sink);
PrintSink* DefaultPrintSink();

// How pages reach a person when no sink is installed: the preview and print dialogs of the windows, made for
// the layout being printed. The program installs the maker at start (InstallDialogPrintSinks); without one
// nothing is shown.
using PrintSinkMaker = std::function<std::unique_ptr<PrintSink>(const QString& layoutName)>;
void SetDesktopPrintSinkMaker(PrintSinkMaker maker);
std::unique_ptr<PrintSink> MakeDesktopPrintSink(const QString& layoutName);
