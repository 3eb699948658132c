#include "LibrarySearchModel.h"

#include "NameCodec.h"

#include <iterator>

CLibrarySearchModel::CLibrarySearchModel(QObject* parent) : QAbstractTableModel(parent) {}

void CLibrarySearchModel::Reset(std::vector<CLibraryHit> hits, const std::vector<CLibraryCatalog>& catalogs)
{
    beginResetModel();
    m_hits = std::move(hits);
    m_catalogs.clear();
    for (const CLibraryCatalog& c : catalogs)
        m_catalogs.emplace(c.m_id, c);
    endResetModel();
}

void CLibrarySearchModel::Append(std::vector<CLibraryHit> hits)
{
    if (hits.empty())
        return;
    const int first = int(m_hits.size());
    beginInsertRows(QModelIndex(), first, first + int(hits.size()) - 1);
    m_hits.insert(m_hits.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    endInsertRows();
}

const CLibraryHit* CLibrarySearchModel::HitAt(int row) const
{
    return row >= 0 && size_t(row) < m_hits.size() ? &m_hits[size_t(row)] : nullptr;
}

const CLibraryCatalog* CLibrarySearchModel::CatalogAt(int row) const
{
    const CLibraryHit* hit = HitAt(row);
    if (!hit)
        return nullptr;
    const auto it = m_catalogs.find(hit->m_catalogId);
    return it == m_catalogs.end() ? nullptr : &it->second;
}

int CLibrarySearchModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_hits.size()); }

int CLibrarySearchModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COL_COUNT; }

QVariant CLibrarySearchModel::data(const QModelIndex& index, int role) const
{
    const CLibraryHit* hit = HitAt(index.row());
    if (!hit || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (Column(index.column())) {
    case COL_LABEL: {
        const CLibraryCatalog* c = CatalogAt(index.row());
        return c ? QString::fromStdU16String(c->m_strLabel) : QString();
    }
    case COL_PATH: {
        // A name may hold bytes that are not text (kept as lone surrogates); show U+FFFD.
        std::u16string text = hit->m_strPath;
        ReplaceLoneSurrogates(text);
        return QString::fromStdU16String(text);
    }
    case COL_COUNT:
        break;
    }
    return {};
}

QVariant CLibrarySearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case COL_LABEL:
        return QStringLiteral("ラベル");
    case COL_PATH:
        return QStringLiteral("検索結果");
    case COL_COUNT:
        break;
    }
    return {};
}
