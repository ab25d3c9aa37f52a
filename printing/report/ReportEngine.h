#pragma once

#include "Layout.h"

#include <QHash>
#include <QVariant>

#include <memory>
#include <utility>

// The report engine: a layout, named record sets and the named objects the program fills, prepared into pages
// that a renderer paints on any device.
namespace report {

// A named record set: field names matched without regard to letter case, values as the database gave them.
class DataSet
{
public:
    DataSet() = default;
    DataSet(const QString& name, const QStringList& fields);

    QString name() const { return m_name; }
    const QStringList& fields() const { return m_fields; }
    int fieldIndex(const QString& lowerName) const { return m_index.value(lowerName, -1); }
    int rowCount() const { return int(m_rows.size()); }
    void addRow(QVariantList values);
    // The value, or an invalid one when the row or the field does not exist (it prints empty).
    QVariant value(int row, int field) const;

    // Makes this the detail of `master`: a detail band prints only the rows whose `detailFields` equal the
    // master's current row's `masterFields`.
    void setMaster(const QString& master, const QStringList& masterFields, const QStringList& detailFields);
    QString masterName() const { return m_master; } // lower case; empty when not a detail
    const QStringList& masterFields() const { return m_masterFields; }
    const QStringList& detailFields() const { return m_detailFields; }

private:
    QString m_name;
    QStringList m_fields;
    QHash<QString, int> m_index;
    std::vector<QVariantList> m_rows;
    QString m_master;
    QStringList m_masterFields; // lower case
    QStringList m_detailFields; // lower case
};

struct ChartValues; // ChartDrawing.h

struct PreparedItem
{
    const ObjectDef* object = nullptr;
    QRectF rect; // pixels at 96 dpi from the paper's top-left corner
    QString text;
    QImage image;
    QStringList fieldTexts;                   // a rich text's: what each of its expressions prints, in order
    std::shared_ptr<const ChartValues> chart; // a chart's points as this prepare collected them
};

struct PreparedPage
{
    double paperWidth = 210; // mm, as printed
    double paperHeight = 297;
    bool landscape = false;
    std::vector<PreparedItem> items;
    std::shared_ptr<const Layout> layout; // keeps the objects the items point to
    // A word stamped large across the whole page over everything printed on it ("作废" on a void receipt);
    // empty for none.
    QString stamp;
};

struct PreparedReport
{
    std::vector<PreparedPage> pages;
};

class ReportEngine
{
public:
    ReportEngine();

    // Empties the layout, the record sets and the prepared pages.
    void clear();
    // Loads a layout file; on failure the engine stays empty and `error` says why.
    bool loadFromFile(const QString& path, QString* error);
    void setDocument(const LayoutDocument& document);
    bool hasLayout() const { return !m_layout->pages.empty(); }
    const Layout& layout() const { return *m_layout; }

    // Portrait or landscape for every page; the paper's width and height swap when the orientation changes.
    void setPortrait(bool portrait);

    void addDataSet(DataSet dataSet);
    bool hasObject(QStringView name) const;
    // Each returns false when the layout has no such object (then nothing is set).
    bool setMemoText(QStringView name, const QString& text);
    bool setPicture(QStringView name, const QImage& image);
    // A report variable (`[UserName]` in a text); names are matched without regard to letter case and
    // unknown ones print empty.
    void setVariable(const QString& name, const QVariant& value);

    // The stamp (PreparedPage::stamp) of every page prepared from now on; empty for none. It stays until it
    // is set again or the engine is cleared.
    void setPageStamp(const QString& word) { m_pageStamp = word; }

    // Prepares the layout with the record sets; `append` keeps the pages prepared before.
    void prepare(bool append = false);
    const PreparedReport& prepared() const { return m_prepared; }
    // Hands over the prepared pages, leaving none (a run of many reports collects them without copying).
    PreparedReport takePrepared() { return std::exchange(m_prepared, PreparedReport()); }

private:
    std::shared_ptr<Layout> mutableLayout();

    std::shared_ptr<Layout> m_layout;
    QHash<QString, DataSet> m_dataSets;   // by lower-case name
    QHash<QString, QVariant> m_variables; // by lower-case name
    QString m_pageStamp;
    PreparedReport m_prepared;
};

} // namespace report
