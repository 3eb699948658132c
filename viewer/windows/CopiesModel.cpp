/*
 * Shows the files of a copy search as a table and as tab-separated export lines, both from the
 * same rows. The search result is kept whole; m_rows holds positions in its file list, and the
 * filter for files without a copy only rebuilds those positions. The holders of a file are a run
 * in one shared list, each naming its catalog by position, so the result and the catalogs have to
 * be replaced together through Reset.
 */
#include "CopiesModel.h"

#include "DiffKindLook.h"
#include "DuplicateScope.h"
#include "FileListText.h"
#include "NameCodec.h"

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }
}  // namespace

QString NoCopyText() { return QStringLiteral("コピーなし"); }

CCopiesModel::CCopiesModel(QObject* parent) : QAbstractTableModel(parent) {}

void CCopiesModel::Reset(CCopiesResult result, std::vector<CKeyCatalog> catalogs)
{
    beginResetModel();
    m_result = std::move(result);
    m_catalogs = std::move(catalogs);
    // The rows are rebuilt before the reset ends, as the old positions mean nothing in the new
    // result.
    FillRows();
    endResetModel();
}

void CCopiesModel::SetOnlyUncopied(bool only)
{
    // A reset makes views drop their selection, so setting the same value again does nothing.
    if (only == m_bOnlyUncopied)
        return;
    beginResetModel();
    m_bOnlyUncopied = only;
    FillRows();
    endResetModel();
}

// With holder counts 2, 0, 1, 0 the rows are 0, 1, 2, 3 unfiltered and 1, 3 with the filter on.
// The order of the result is kept.
void CCopiesModel::FillRows()
{
    m_rows.clear();
    for (size_t i = 0; i < m_result.m_files.size(); ++i)
        if (!m_bOnlyUncopied || m_result.m_files[i].m_holderCount == 0)
            m_rows.push_back(uint32_t(i));
}

// The pointer leads into m_result and is good until the next Reset. A row of -1, as an invalid
// index has, gives null.
const CCopiesResult::File* CCopiesModel::FileAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? &m_result.m_files[m_rows[size_t(row)]] : nullptr;
}

std::u16string CCopiesModel::HoldersText(const CCopiesResult::File& file) const
{
    std::u16string text;
    for (uint32_t i = 0; i < file.m_holderCount; ++i) {
        // A file with m_firstHolder 4 and m_holderCount 2 takes holders 4 and 5. A run that
        // reaches past the list is cut short there.
        const size_t at = size_t(file.m_firstHolder) + i;
        if (at >= m_result.m_holders.size())
            break;
        const CCopiesResult::Holder& holder = m_result.m_holders[at];
        if (!text.empty())
            text += u"、";
        // A catalog position out of range leaves out the label, but the match kind in brackets is
        // still written.
        if (holder.m_catalog < m_catalogs.size())
            text += m_catalogs[holder.m_catalog].m_strLabel;
        text += u" (";
        text += MatchKindText(holder.m_kind);
        text += u")";
    }
    return text;
}

// Writes the rows now shown, so the filter applies to the export too. The fields are mark, path,
// size, date, number of copies and holders; the mark is empty for a file with copies, but its tab
// stays so the columns line up. No line end is added.
void CCopiesModel::ForEachExportLine(const std::function<void(const std::u16string&)>& sink) const
{
    std::u16string line;
    for (const uint32_t row : m_rows) {
        const CCopiesResult::File& file = m_result.m_files[row];
        line = file.m_holderCount == 0 ? NoCopyText().toStdU16String() : std::u16string();
        line += u'\t';
        // The path goes out as stored, with lone surrogates left in, unlike the cell text in
        // Display.
        line += m_result.FilePath(file);
        // Plain digits without separators, where the table groups them.
        line += QStringLiteral("\t%1\t").arg(file.m_size).toStdU16String();
        line += FormatFileDate(FILETIME::FromValue(file.m_writeTime));
        line += QStringLiteral("\t%1\t").arg(file.m_holderCount).toStdU16String();
        line += HoldersText(file);
        sink(line);
    }
}

int CCopiesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CCopiesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COL_END; }

QVariant CCopiesModel::data(const QModelIndex& index, int role) const
{
    const CCopiesResult::File* file = FileAt(index.row());
    if (!file)
        return {};
    const bool none = file->m_holderCount == 0;
    // The colour applies to the row's every column, the icon to the mark column alone.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Display(*file, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == COL_SIZE || index.column() == COL_COPIES
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    case Qt::ForegroundRole:
        // The whole row of a file that is lost with this disk, in the list's readable red.
        return none ? QVariant(DiffKindColor(DiffKind::removed)) : QVariant();
    case Qt::DecorationRole:
        return none && index.column() == COL_MARK ? QVariant(DiffKindIcon(DiffKind::removed)) : QVariant();
    default:
        break;
    }
    return {};
}

QVariant CCopiesModel::Display(const CCopiesResult::File& file, int column) const
{
    switch (Column(column)) {
    case COL_MARK:
        return file.m_holderCount == 0 ? NoCopyText() : QString();
    case COL_PATH: {
        // A name may hold bytes that are not text (kept as lone surrogates); show U+FFFD.
        std::u16string path = m_result.FilePath(file);
        // Works on a local copy: the stored result, and with it the export, keeps the original
        // name.
        ReplaceLoneSurrogates(path);
        return QString::fromStdU16String(path);
    }
    case COL_SIZE:
        return Grouped(file.m_size);
    case COL_DATE:
        return Text(FormatFileDate(FILETIME::FromValue(file.m_writeTime)));
    case COL_COPIES:
        return Grouped(file.m_holderCount);
    case COL_HOLDERS:
        return Text(HoldersText(file));
    case COL_END:
        break;
    }
    return {};
}

QVariant CCopiesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case COL_MARK:
        return QStringLiteral("状態");
    case COL_PATH:
        return QStringLiteral("パス");
    case COL_SIZE:
        return QStringLiteral("サイズ");
    case COL_DATE:
        return QStringLiteral("更新日時");
    case COL_COPIES:
        return QStringLiteral("コピー数");
    case COL_HOLDERS:
        return QStringLiteral("コピーのあるカタログ");
    case COL_END:
        break;
    }
    return {};
}
