#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

// A table of text cells with one heading and one alignment per column, as every list of the program shows
// them; a cell too narrow for its text shows it whole as a hint. Subclasses say how many rows there are and
// what a cell holds.
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TextTableModel(const QStringList& headings, QObject* parent = nullptr);

    void setColumnAlignment(int column, Qt::Alignment alignment);
    // What a cell of `column` shows in place of its stored text (a stored word through the language file);
    // sorting and the cell's own text stay the stored ones.
    void setColumnShown(int column, std::function<QString(const QString&)> shown);
    virtual QString cell(int row, int column) const = 0;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    QStringList m_headings;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<std::function<QString(const QString&)>> m_shown;
};
