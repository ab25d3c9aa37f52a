#pragma once

#include "Layout.h"

#include <QColor>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>

#include <memory>
#include <vector>

// Rich-text objects: their RTF read once into paragraphs, runs and simple tables, and laid out as a
// QTextDocument each time one is painted (a document is no value to share between pages or threads).
// Sizes are in the engine's unit, pixels at 96 dpi, so that a 10 pt run prints as large as a 10 pt memo.
namespace report {

struct RtfRun
{
    QString text;
    QTextCharFormat format;
};

struct RtfParagraph
{
    QTextBlockFormat format;
    std::vector<RtfRun> runs;
};

struct RtfCell
{
    double width = 0;  // pixels
    QColor background; // invalid = none
    bool bordered = false;
    std::vector<RtfParagraph> paragraphs;
};

struct RtfRow
{
    double left = 0; // pixels from the text's left edge
    std::vector<RtfCell> cells;
};

// A paragraph, or a table when it has rows.
struct RtfBlock
{
    RtfParagraph paragraph;
    std::vector<RtfRow> rows;
};

struct RtfContent
{
    std::vector<RtfBlock> blocks;
    double borderWidth = 1; // pixels, for every bordered cell

    // Every paragraph's text in order, each followed by '\n': the text the expressions are found in.
    QString plainText() const;
};

// Reads RTF. Characters beyond ASCII in `rtf` are taken as the text they are; bytes written as \'hh are
// decoded in their font's code page, else the document's (\ansicpg). A text that is no RTF is read as plain
// lines.
RtfContent ReadRtf(const QString& rtf);

// The RTF an element holds: in whichever of its attributes carries it, as text or as hex-encoded bytes.
QString RtfSourceOf(const LayoutNode& node);

// The document to paint: `fieldTexts`, when given, are what each expression of `segments` (compiled from
// plainText()) prints, in order, and take the place of the expressions in their first character's format;
// without them the expressions show as written.
std::unique_ptr<QTextDocument> MakeRtfDocument(const RtfContent& content,
                                               const std::vector<TextSegment>& segments,
                                               const QStringList* fieldTexts);

} // namespace report
