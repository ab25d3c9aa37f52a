#include "TextTableModel.h"

TextTableModel::TextTableModel(const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(headings),
      m_alignments(size_t(headings.size()), Qt::AlignCenter)
{
}

void TextTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column >= 0 && size_t(column) < m_alignments.size())
        m_alignments[size_t(column)] = alignment;
}

void TextTableModel::setColumnShown(int column, std::function<QString(const QString&)> shown)
{
    if (column < 0 || column >= m_headings.size())
        return;
    m_shown.resize(size_t(m_headings.size()));
    m_shown[size_t(column)] = std::move(shown);
}

int TextTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: { // the whole text, for cells too narrow to show it
        const size_t column = size_t(index.column());
        if (column < m_shown.size() && m_shown[column])
            return m_shown[column](cell(index.row(), index.column()));
        return cell(index.row(), index.column());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_alignments[size_t(index.column())] | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headings.size())
        return m_headings.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TextTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headings[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
