#include "PrintSink.h"

#include "ReportRenderer.h"

namespace {

PrintSink* g_defaultSink = nullptr;
PrintSinkMaker g_desktopSinkMaker;

} // namespace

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

void SetDesktopPrintSinkMaker(PrintSinkMaker maker)
{
    g_desktopSinkMaker = std::move(maker);
}

std::unique_ptr<PrintSink> MakeDesktopPrintSink(const QString& layoutName)
{
    return g_desktopSinkMaker ? g_desktopSinkMaker(layoutName) : nullptr;
}
