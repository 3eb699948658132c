/*
 * Shows a list of library catalogs as table rows and carries edits of label and note back to the
 * library. Reset replaces the list and works out each row's state text in the same pass, so
 * m_catalogs and m_states stay parallel and data can index both by row. Painting therefore reads
 * stored values and looks up no disk. setData hands a changed text to the commit function first
 * and changes its own copy only when that succeeds.
 */
#include "LibraryModel.h"

#include "ConnectedDisk.h"
#include "NativePath.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QStyle>

QString LibraryDateText(int64_t seconds)
{
    // Zero or a negative value counts as no date: 0 gives an empty cell, not a day in 1970.
    if (seconds <= 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

CLibraryModel::CLibraryModel(QObject* parent) : QAbstractTableModel(parent) {}

void CLibraryModel::Reset(std::vector<CLibraryCatalog> catalogs)
{
    // Everything up to endResetModel belongs to one reset. m_states has to be complete before it
    // ends, because views may ask data for the state column at once.
    beginResetModel();
    m_catalogs = std::move(catalogs);
    m_states.clear();
    m_states.reserve(m_catalogs.size());
    for (const CLibraryCatalog& c : m_catalogs) {
        // A missing file takes precedence: such a row says so even when its disk is mounted, and
        // the mount lookup is skipped.
        if (c.m_bMissing)
            m_states.push_back(QStringLiteral("見つかりません"));
        else if (const auto mount = ConnectedMount(c, m_paths))
            m_states.push_back(QStringLiteral("接続中 ") + DisplayPath(*mount));
        else
            m_states.push_back(QString());
    }
    endResetModel();
}

const CLibraryCatalog* CLibraryModel::CatalogAt(int row) const
{
    // The sign is tested before the cast, since size_t(-1) would be a huge index. An invalid
    // QModelIndex has row -1 and so gets null here. The pointer holds only until the next Reset.
    return row >= 0 && size_t(row) < m_catalogs.size() ? &m_catalogs[size_t(row)] : nullptr;
}

int CLibraryModel::RowOf(int64_t id) const
{
    for (size_t i = 0; i < m_catalogs.size(); ++i)
        if (m_catalogs[i].m_id == id)
            return int(i);
    return -1;
}

// A table has no child rows, so a valid parent gets 0.
int CLibraryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_catalogs.size()); }

int CLibraryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COL_COUNT; }

QVariant CLibraryModel::data(const QModelIndex& index, int role) const
{
    const CLibraryCatalog* c = CatalogAt(index.row());
    if (!c)
        return {};
    const auto column = Column(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case COL_LABEL:
            return QString::fromStdU16String(c->m_strLabel);
        case COL_FOLDER:
            return DisplayPath(c->m_strSavedFolder);
        case COL_DATE:
            return LibraryDateText(c->m_savedTime);
        case COL_FOLDERS:
            // The edit role gives the plain number and the display role the locale's grouping, for
            // example 12345 against "12,345".
            return role == Qt::EditRole ? QVariant(qlonglong(c->m_folderCount))
                                        : QLocale().toString(qlonglong(c->m_folderCount));
        case COL_FILES:
            return role == Qt::EditRole ? QVariant(qlonglong(c->m_fileCount))
                                        : QLocale().toString(qlonglong(c->m_fileCount));
        case COL_NOTE:
            return QString::fromStdU16String(c->m_strNote);
        case COL_PATH:
            return DisplayPath(c->m_strPath);
        case COL_STATE:
            // CatalogAt has accepted the row and Reset stores one state per catalog, so the index
            // is in range.
            return m_states[size_t(index.row())];
        case COL_COUNT:
            break;
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole && (column == COL_FOLDERS || column == COL_FILES))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // A catalog whose file was not there at the last look keeps its row, marked.
    if (c->m_bMissing && column == COL_LABEL) {
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("カタログファイルが見つかりません: %1").arg(DisplayPath(c->m_strPath));
    }
    if (role == Qt::ToolTipRole && column == COL_NOTE && !c->m_strNote.empty())
        return QString::fromStdU16String(c->m_strNote);
    return {};
}

QVariant CLibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case COL_LABEL:
        return QStringLiteral("ラベル");
    case COL_FOLDER:
        return QStringLiteral("保存したフォルダ");
    case COL_DATE:
        return QStringLiteral("保存日時");
    case COL_FOLDERS:
        return QStringLiteral("フォルダ数");
    case COL_FILES:
        return QStringLiteral("ファイル数");
    case COL_NOTE:
        return QStringLiteral("メモ");
    case COL_PATH:
        return QStringLiteral("カタログファイル");
    case COL_STATE:
        return QStringLiteral("状態");
    case COL_COUNT:
        break;
    }
    return {};
}

Qt::ItemFlags CLibraryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // These two columns must match the ones setData accepts; a column enabled only here would open
    // an editor whose text is refused.
    if (index.isValid() && (index.column() == COL_LABEL || index.column() == COL_NOTE))
        f |= Qt::ItemIsEditable;
    return f;
}

bool CLibraryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // c stays null for an invalid index or another role, so the row is used as an index only after
    // these tests.
    CLibraryCatalog* c = index.isValid() && role == Qt::EditRole && size_t(index.row()) < m_catalogs.size()
                             ? &m_catalogs[size_t(index.row())]
                             : nullptr;
    const auto column = Column(index.column());
    if (!c || (column != COL_LABEL && column != COL_NOTE) || !m_commit)
        return false;
    std::u16string text = value.toString().toStdU16String();
    std::u16string& field = column == COL_LABEL ? c->m_strLabel : c->m_strNote;
    // Closing an editor without a change counts as success, but neither calls the commit function
    // nor signals the views.
    if (text == field)
        return true;
    // The library decides first; on refusal the row keeps its old text. field refers into
    // m_catalogs, so the commit function must not call Reset on this model.
    if (!m_commit(c->m_id, column, text))
        return false;
    field = std::move(text);
    emit dataChanged(index, index);
    return true;
}
