#pragma once

#include "ADOHelper.h"
#include "ReportEngine.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class PrintSink;

// Printing a stored receipt on a receipt layout: the record sets Setting, Main and Detail, the named objects
// picLogo, picQRCode and mmLian, the orientation, the parts (联) and the copies of the print settings.

struct ReceiptPrintOptions
{
    bool portrait = true;
    int copies = 1;
    bool lian2 = false;
    bool lian3 = false;
    QString lian1;
    QString lian2Label;
    QString lian3Label;
};

// The keys of Data/Config.ini, read at every print; the label defaults carry a blank after the digit.
ReceiptPrintOptions ReadReceiptPrintOptions();

// The three record sets of one receipt, in the order Setting, Main, Detail. A receipt number that is not
// stored gives an empty Main and an empty Detail. Main has the receipt's columns and Voided: 1 for a void
// receipt, 0 for a valid one.
Fetched<std::vector<report::DataSet>> LoadReceiptDataSets(const QString& receiptNO);

// Loads a picture file for picLogo/picQRCode: only an existing file that really is an image (of sane size);
// anything else gives a null image and the layout keeps its own picture.
QImage LoadPictureFile(const QString& path);

// The two halves of PrepareReceipt, so that a print of many receipts reads the layout once: the layout file
// with the orientation of `options`, then one receipt's record sets (LoadReceiptDataSets) prepared afresh as
// one run per part. Each returns false with a message in `error`: an unreadable layout, an amount the
// layout's digit boxes cannot hold. `pictures`, when given, keeps the logo and QR code read for one receipt
// for the next (by path). Every page of a void receipt (Main's Voided) carries the stamp kVoidWord.
bool LoadReceiptLayout(report::ReportEngine& engine, const QString& layoutPath,
                       const ReceiptPrintOptions& options, QString* error);
bool PrepareReceiptParts(report::ReportEngine& engine, std::vector<report::DataSet> sets,
                         const ReceiptPrintOptions& options, QString* error,
                         QHash<QString, QImage>* pictures = nullptr);

// Fills `engine` with the layout file and the receipt and prepares one run per part. Returns false with a
// message in `error` when the layout cannot be read; `copies` receives the number of copies to print.
bool PrepareReceipt(report::ReportEngine& engine, const QString& layoutPath, const QString& receiptNO,
                    int* copies, QString* error);

// The layout the main window's drop-down currently names: RememberedTemplateIndex among the names that
// BindTemplateComboBox lists (the first when the index is out of range); empty when there is none.
QString CurrentReceiptTemplateName();
// The chosen layout's place in the drop-down. The name remembered beside the place wins while a layout of
// that name exists, so that a layout added, renamed or deleted in the catalogue does not move the choice onto
// another layout; without it (older settings), ReceiptTemplateIndex.
int RememberedTemplateIndex();
// What the clerk picked: its place (ReceiptTemplateIndex, as ever) and its name (ReceiptTemplateName).
void RememberTemplateChoice(int index, const QString& name);
// Whether the layout fills a whole A4 sheet; a half or third sheet turned to landscape loses its right part.
// A layout that cannot be read counts as whole (nothing to warn about).
bool LayoutIsFullSheet(const QString& layoutPath);

// "此版式中有 N 个对象无法打印：…" for a layout with objects the engine cannot print; empty when there are
// none.
QString UnprintableNotice(const report::LayoutDocument& document);

// Previews or prints the stored receipt `receiptNO` on the layout `templateName` (a name of Data/Template
// without ".fr3"). When there is nothing to print (no receipt chosen, the receipt is gone, no layout, an
// unreadable layout) the user is told why and false is returned. `sink` nullptr = DefaultPrintSink(), else
// the preview and print dialogs.
bool PrintReceiptWithTemplate(const QString& receiptNO, const QString& templateName, bool preview,
                              PrintSink* sink = nullptr);
// The same with the layout of CurrentReceiptTemplateName().
bool PrintReceipt(const QString& receiptNO, bool preview, PrintSink* sink = nullptr);

// How a print of many receipts ended.
enum class ListPrintOutcome {
    Sent,      // the pages went to the sink
    Cancelled, // stopped by the progress callback; nothing was sent (the user has been told)
    Failed,    // nothing was sent; the user has been told why (or the print dialog was cancelled)
};
// Called before each receipt is prepared with the number prepared so far and the total, and once more with
// both equal before the pages are sent; false cancels.
using ListPrintProgress = std::function<bool(int done, int total)>;

// Prints, previews or (with a PdfFileSink) exports the stored receipts `receiptNOs`, in that order, on the
// layout `templateName` as one document: each receipt with its parts and, unless previewed, its copies, by
// the same rules as PrintReceiptWithTemplate. The document is made whole before anything is sent, so a
// cancel, a receipt gone meanwhile or one the layout cannot print sends nothing. `sink` as there.
ListPrintOutcome PrintReceiptsWithTemplate(const QStringList& receiptNOs, const QString& templateName,
                                           bool preview, PrintSink* sink = nullptr,
                                           const ListPrintProgress& progress = {});

// The school's own pictures and texts on every receipt: the one row of tb_PrintSetting.
struct PrintSetting
{
    QString logo;
    QString qrCode;
    QString receiptTitle;
    QString bottomRemark;
};
// Nothing when the row is missing.
Fetched<std::optional<PrintSetting>> ReadPrintSetting();
// Stores the values as given; the result's row count tells whether the row was there to change.
SqlResult SavePrintSetting(const PrintSetting& setting);
