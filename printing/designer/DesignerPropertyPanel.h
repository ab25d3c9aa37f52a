#pragma once

#include "Layout.h"
#include "LayoutEdits.h"

#include <QMap>
#include <QVariant>
#include <QWidget>

class QGroupBox;

// The designer's property panel: a box per group of properties (object, position and size, text, display
// format, frame, fill, band, page), built from one table of rows. It shows what the designer hands it and
// reports what the user changes as typed values; the designer turns those into undo steps.
class DesignerPropertyPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Property {
        Name,
        Kind,
        Left,
        Top,
        Width,
        Height,
        Text,
        FontName,
        FontSize,
        Bold,
        Italic,
        Underline,
        StrikeOut,
        FontColor,
        HAlign,
        VAlign,
        WordWrap,
        Rotation,
        FormatKind,
        Format,
        FormatPreview,
        FrameLeft,
        FrameRight,
        FrameTop,
        FrameBottom,
        FrameLines, // reported for any of the four sides: the FrameLine bits of all four
        FrameWidth,
        FrameStyle,
        FrameColor,
        Fill,
        DataSet,
        RowCount,
        FixedRows,
        StartNewPage,
        KeepTogether,
        PrintIfEmpty,
        BandHeight,
        Child,
        Paper,
        Orientation,
        PaperWidth,
        PaperHeight,
        MarginLeft,
        MarginRight,
        MarginTop,
        MarginBottom,
    };
    Q_ENUM(Property)

    // What the panel shows: the first selected object (how many are selected, and the object as it prints,
    // its fonts inherited), else the selected band; and the page. The nodes are read during showSubject()
    // only.
    struct Subject
    {
        const report::LayoutNode* object = nullptr;
        int objectCount = 0;
        report::ObjectDef compiled;
        const report::LayoutNode* band = nullptr;
        QStringList childBands; // the page's child bands other than the selected band
        const report::LayoutNode* page = nullptr;
    };

    explicit DesignerPropertyPanel(QWidget* parent = nullptr);

    void showSubject(const Subject& subject);
    QWidget* editor(Property property) const { return m_editors.value(property); }
    // The display format as its box holds it now, typed or chosen.
    QString formatPattern() const;

signals:
    // A value the user gave: millimetres, points and line widths as double; counts and the index of a choice
    // as int (a data set or a child band by its name, empty for none); flags as bool; names, texts and
    // patterns as QString; colours as QColor.
    void edited(DesignerPropertyPanel::Property property, const QVariant& value);
    // "其他颜色..." in a colour box: the designer asks for the colour.
    void otherColorWanted(DesignerPropertyPanel::Property property);
    void textEditorWanted();
    void pageEdited(const report::PageSetup& setup);

private:
    void emitEdit(Property property, const QVariant& value);
    void emitPage(Property changed, int index);
    int frameLines() const;

    QMap<Property, QWidget*> m_editors;
    QMap<int, QGroupBox*> m_groups;
    bool m_showing = false;
};
