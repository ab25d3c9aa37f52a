#pragma once

#include <QString>

// The printing work of the benchmark: a 50-line receipt prepared on a fixed-row layout and rendered to PDF,
// against Qt's QTextDocument printing an HTML table of the same receipt to PDF in the same run.
struct PrintBenchmarkResult
{
    double oursMs = 0;
    double floorMs = 0;
    int pages = 0;
    QString error;
};

// `layoutPath` is a fixed-row receipt layout; the PDF files go to `workFolder`. Each side is run `rounds`
// times after one warm-up and the best time is kept.
PrintBenchmarkResult BenchmarkReceiptPdf(const QString& layoutPath, const QString& workFolder, int lines = 50,
                                         int rounds = 5);
