#pragma once

#include "DesignerPropertyPanel.h"
#include "Layout.h"
#include "LayoutInheritance.h"

#include <QDialog>
#include <QList>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QMainWindow;
class QToolBar;
class QTabBar;
class QTreeWidget;
class QUndoStack;
class QComboBox;
class QWidget;

namespace report {
class DesignerView;
class ObjectItem;
class BandItem;
class RulerWidget;
} // namespace report

// The layout designer: a modal dialog over one layout file. Objects are placed with the mouse (move, eight
// resize handles, snapping to a grid and to other objects' edges, rubber-band and Ctrl+click selection) or
// the keyboard, edited in a property panel, and fields are dragged from a field list onto bands. Every change
// is one step of an undo stack. Saving writes the file back in the compatible format, with everything the
// designer does not understand kept as it was; leaving with unsaved changes always asks.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDesigner(const QString& path, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    int exec() override;
    // Every way of leaving (Esc, the close box, the close button) comes here; unsaved changes ask first.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // A file that exists but cannot be read opens nothing: the message says why.
    QString loadError() const { return m_loadError; }
    const report::LayoutDocument& document() const { return m_doc; }
    bool isModified() const;
    QGraphicsView* view() const;
    QUndoStack* undoStack() const { return m_undo; }
    QTabBar* pageTabs() const { return m_pageTabs; }
    QTreeWidget* fieldList() const { return m_fieldList; }
    DesignerPropertyPanel* propertyPanel() const { return m_properties; }

    // The page being edited: its index among the root element's children.
    int currentPageNode() const { return m_page; }
    void setCurrentPage(int tab);

    // Selection by the object's Name on the current page (tests and the find box); false when there is none.
    bool selectObject(const QString& name);
    // Adds an object to the selection; false when the current page has no such object.
    bool addToSelection(const QString& name);
    QString selectedObjectName() const;
    QStringList selectedObjectNames() const;
    bool selectBand(const QString& name);
    void selectBandAt(int band); // index among the page's children

    // Snapping: grid step in mm (0 = no grid) and whether edges of other objects attract.
    double gridMm() const { return m_gridMm; }
    void setGridMm(double mm) { m_gridMm = mm; }
    double gridStep() const { return m_gridMm > 0 ? m_gridMm * report::kPixelsPerMm : 1.0; }

    double zoom() const;
    void setZoom(double factor); // 0.5 … 4
    void zoomToFit();

    // The editing steps, each one undo step that covers every selected object.
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setSelectedText(const QString& text);
    void setSelectedFont(const report::FontSpec& font);
    void setSelectedHAlign(int align);
    void setSelectedFrame(int lines);
    // Sets one attribute on every selected object (or on the selected band when no object is selected).
    void setSelectedAttribute(const QString& name, const QString& value, const QString& stepText);
    void setSelectedAttributes(const QList<std::pair<QString, QString>>& values, const QString& stepText);
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
    void alignSelected(Align how);
    void sameSizeSelected(bool width, bool height);
    void distributeSelected(bool horizontally);
    void deleteSelected();
    // Copies of the selected objects in their bands, a little below and to the right, with names of their
    // own.
    void duplicateSelected();
    // The clipboard: the selected objects as layout text, pasted into this or another layout. A paste goes to
    // the band under `scenePos` with the objects' top left there, or, without a point, to the current band
    // offset from where the objects were.
    void copySelected();
    void cutSelected();
    bool paste(std::optional<QPointF> scenePos = std::nullopt);
    void selectAll();
    // Adds an object of that element name (TfrxMemoView, TfrxLineView, TfrxShapeView, TfrxPictureView) to the
    // current band; returns false when the layout has no band.
    bool addObject(const QString& tag);
    // The objects the program fills by name: picLogo, picQRCode (pictures) and mmLian (text).
    bool addNamedObject(const QString& name);
    // A band is added where its kind prints: a data band under the header, never after the page footer.
    bool addBand(const QString& tag);
    // Moves a band (index among the page's children) to a place in the order the bands print; false when it
    // is there already or there is no such place. bandPosition gives a band's place, -1 for none.
    bool moveBand(int band, int position);
    int bandPosition(int band) const;
    // A memo showing `text` (a field such as [Main."StudentName"]) at a point of a band, sized to its
    // content.
    bool dropField(const QString& text, const QPointF& scenePos);
    void setCurrentBandHeight(double pixels);
    void setBandHeight(int band, double pixels); // band: index among the page's children
    void setPage(double widthMm, double heightMm, bool landscape, int paperSize, double left, double right,
                 double top, double bottom);
    void undo();
    void redo();
    bool save();
    // The modal text editor on the selected text object.
    void editSelectedText();
    // Prints the layout as it is now with a sample receipt (the newest stored one, else a built-in one of 12
    // lines) through the print path, to the default print sink or the preview window.
    bool previewSample();

    // Scene queries for the view.
    report::ObjectItem* objectItem(int band, int object) const;
    QList<report::ObjectItem*> selectedItems() const;
    // Commits a finished mouse move or resize of scene items.
    void commitItemGeometry(const QList<report::ObjectItem*>& items, const QString& stepText);
    // Commits a finished mouse move: into the band under the drop point, else kept inside each object's own.
    void commitItemMove(const QList<report::ObjectItem*>& items, const QPointF& dropScene);
    void selectionFromScene();
    void rebuildScene();

private:
    struct Selected
    {
        int band = -1;   // index among the page's children
        int object = -1; // index among the band's children; -1 = the band itself
        bool operator==(const Selected&) const = default;
    };
    friend class DocumentStep;

    void buildUi();
    void buildPanel();
    void buildFieldList();
    void refreshPanel();
    // A value changed in the property panel becomes one undo step over the selection.
    void applyPanelEdit(DesignerPropertyPanel::Property property, const QVariant& value);
    void changeSelectedFonts(const std::function<void(report::FontSpec&)>& change);
    void renameSelected(const QString& name);
    void applyDocument(const report::LayoutDocument& doc);
    // One undo step: `change` edits a copy of the document; nothing is recorded when it changed nothing.
    bool edit(const QString& stepText, const std::function<void(report::LayoutDocument&)>& change);
    // One undo step over every selected object, or the selected band when no object is selected.
    bool editSelection(const QString& stepText, const std::function<void(report::LayoutNode&)>& change);
    bool addObjectWith(const QString& tag, const std::function<void(report::LayoutNode&)>& customise,
                       const QString& stepText);
    report::LayoutNode* pageNode();
    const report::LayoutNode* pageNode() const;
    report::LayoutNode* bandNode(const Selected& s);
    report::LayoutNode* objectNode(const Selected& s);
    static report::LayoutNode* nodeIn(report::LayoutDocument& doc, int page, const Selected& s);
    QList<Selected> selectedObjects() const;
    // The selected objects with those placed on the page outside any band.
    QList<Selected> movableSelection() const;
    int currentBand() const;
    void chooseFont();
    void choosePage();
    void addPicture();
    void updateStatus();
    void refreshTabs();
    report::ObjectDef compiledObject(const Selected& s) const;

    QString m_path;
    QString m_loadError;
    report::LayoutDocument m_doc;
    // An inherited layout is edited merged and saved as its differences from the parent it had when opened.
    std::optional<report::InheritedSource> m_inherited;
    QUndoStack* m_undo = nullptr;
    QList<Selected> m_selection;
    int m_page = -1;
    double m_gridMm = 1.0;
    QMainWindow* m_window = nullptr;
    QToolBar* m_viewBar = nullptr; // grid, zoom, preview, 关闭: under the editing tools when both do not fit
    QGraphicsScene* m_scene = nullptr;
    report::DesignerView* m_view = nullptr;
    report::RulerWidget* m_hRuler = nullptr;
    report::RulerWidget* m_vRuler = nullptr;
    QTabBar* m_pageTabs = nullptr;
    QTreeWidget* m_fieldList = nullptr;
    DesignerPropertyPanel* m_properties = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLabel* m_status = nullptr;
    bool m_rebuilding = false;
    bool m_leaving = false;
    bool m_closing = false; // the dialog is being destroyed: widgets that lose their focus change nothing
};
