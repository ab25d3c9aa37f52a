#pragma once

#include "Layout.h"

#include <QDialog>

#include <vector>

class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QAction;

namespace report {
class DesignerView;
}

// The layout designer: a modal dialog over one layout file. Objects are selected and moved with the mouse or
// Ctrl+arrows (Shift+arrows resize), texts edited by a double-click; fonts, alignment, frames, band heights
// and the page can be changed; objects added and deleted; the last steps undone. Saving writes the file back
// in the compatible format, with everything the engine does not understand kept as it was.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDesigner(const QString& path, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    int exec() override;

    // A file that exists but cannot be read opens nothing: the message says why.
    QString loadError() const { return m_loadError; }
    const report::LayoutDocument& document() const { return m_doc; }
    bool isModified() const { return m_modified; }
    QGraphicsView* view() const;

    // Selection by the object's Name (tests and the find box); false when there is no such object.
    bool selectObject(const QString& name);
    QString selectedObjectName() const;

    // The editing steps, each undoable.
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setSelectedText(const QString& text);
    void setSelectedFont(const report::FontSpec& font);
    void setSelectedHAlign(int align);
    void setSelectedFrame(int lines);
    void deleteSelected();
    // Adds an object of that element name (TfrxMemoView, TfrxLineView, TfrxShapeView, TfrxPictureView) to the
    // current band; returns false when the layout has no band.
    bool addObject(const QString& tag);
    bool addBand(const QString& tag);
    void setCurrentBandHeight(double pixels);
    void setPage(double widthMm, double heightMm, bool landscape, int paperSize, double left, double right,
                 double top, double bottom);
    void undo();
    bool save();
    // The modal text editor on the selected text object.
    void editSelectedText();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Selection
    {
        int page = -1;   // index among the root's children
        int band = -1;   // index among the page's children
        int object = -1; // index among the band's children; -1 = the band itself
    };

    void buildUi();
    void rebuildScene();
    void pushUndo();
    void changed();
    report::LayoutNode* pageNode();
    report::LayoutNode* bandNode(const Selection& s);
    report::LayoutNode* objectNode(const Selection& s);
    void selectionFromScene();
    void chooseFont();
    void choosePage();
    void addPicture();
    void updateStatus();

    QString m_path;
    QString m_loadError;
    report::LayoutDocument m_doc;
    std::vector<report::LayoutDocument> m_undo;
    bool m_modified = false;
    Selection m_selection;
    QGraphicsScene* m_scene = nullptr;
    report::DesignerView* m_view = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_undoAction = nullptr;
    bool m_rebuilding = false;
};
