#pragma once

#include "ReportEngine.h"

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

// Paints prepared pages on any device: a printer, a PDF file, the preview, an image.
namespace report {

// Paints one page; the painter's unit is one pixel at 96 dpi with the origin at the paper's top-left corner.
// The page's stamp, if any, comes last, across everything else.
void RenderPage(QPainter& painter, const PreparedPage& page);

// Paints one object (the designer shows each object this way).
void RenderItem(QPainter& painter, const PreparedItem& item);

// The page layout (paper, orientation, no margins: the layout places everything itself) of a prepared page.
QPageLayout PageLayoutOf(const PreparedPage& page);

// Paints every page on a paged device (printer or PDF writer), setting each page's paper. The painter must
// have been begun on the device with the first page's layout (see PageLayoutOf).
// With `onDevicePaper` the device keeps the paper it has (the one the user chose in the print dialog) and
// every page is drawn at its true size from the top-left corner of the printable area; `shrinkToFit` then
// makes a page larger than the printable area smaller, keeping its proportions, so that all of it is printed.
void RenderPages(QPainter& painter, QPagedPaintDevice& device, const PreparedReport& report,
                 bool onDevicePaper = false, bool shrinkToFit = false);

// Writes the pages to a PDF file.
bool WritePdf(const QString& path, const PreparedReport& report, QString* error);

QImage RenderPageToImage(const PreparedPage& page, double dpi);

} // namespace report
