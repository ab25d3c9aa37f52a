#pragma once

#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <optional>

class QPrintDialog;
class QPrinter;

// The paper a receipt is printed on. A receipt layout names its own paper (a third or half of a sheet, or
// A4); the print dialog opens on that paper, or on the paper the user chose there last time for the same
// layout on the same printer, and a paper that cannot hold the layout's page is never printed on without a
// word.

// Whether two page layouts are the same paper, turned the same way: sizes within a millimetre (the layout's
// half of A4, 148.5 mm, is the A5 a printer lists, 148 mm).
bool SamePaper(const QPageLayout& a, const QPageLayout& b);

// The paper remembered for a layout on a printer (printer = the name the print dialog lists it by).
std::optional<QPageLayout> RememberedPaper(const QString& layoutName, const QString& printerName);
// Remembers `chosen` for the layout on the printer; the layout's own paper is not remembered (a remembered
// choice is forgotten then), so that a changed layout file brings its new paper.
void RememberPaper(const QString& layoutName, const QString& printerName, const QPageLayout& chosen,
                   const QPageLayout& own);

// Makes the print dialog's page setup hold `paper` before the dialog is shown. On a system print queue the
// toolkit's dialog otherwise resets the paper to the queue's default when it is accepted, whatever the
// printer was given. Returns false when the dialog has no page setup of the kind this knows (nothing is
// changed then).
bool PresetDialogPaper(QPrintDialog& dialog, const QPageLayout& paper);

enum class PaperFit { Fits, FitsTurned, TooSmall };
// Whether a page of `pageSize` (millimetres, as printed: width across) fits on `paper` as it is turned, fits
// only when the paper is turned, or does not fit either way. Half a millimetre or so is tolerated: half of A4
// is 148.5 mm high and the A5 a printer lists 148 mm.
PaperFit FitOnPaper(const QSizeF& pageSize, const QPageLayout& paper);

enum class SmallPaper { Print, Shrink, Cancel };
// When the printer's paper cannot hold a page of `pageSize`, says so and offers to turn the paper (where that
// makes it fit) or to shrink the receipt onto it; a turned paper is set on the printer. Print: go on as the
// printer is; Shrink: print smaller; Cancel: print nothing.
SmallPaper SettleSmallPaper(QPrinter& printer, const QSizeF& pageSize);
