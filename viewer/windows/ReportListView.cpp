#include "ReportListView.h"

#include "ViewerProfile.h"

#include <QHeaderView>

#include <algorithm>

namespace {
struct CColumnEntry {
    const char* m_name;
    int m_nDefault;
};
constexpr CColumnEntry COLUMNS[3] = {{"NameWidth", 200}, {"UpdateWidth", 100}, {"SizeWidth", 80}};
}  // namespace

CReportListView::CReportListView(QString section, QWidget* parent) : QTreeView(parent), m_strSection(std::move(section))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(false);
}

CReportListView::~CReportListView() { SaveColumnWidths(); }

void CReportListView::CreateColumns()
{
    if (m_bColumnsCreated)
        return;
    m_bColumnsCreated = true;
    for (int i = 0; i < 3; ++i)
        header()->resizeSection(i, CViewerProfile::GetInt(m_strSection, QString::fromLatin1(COLUMNS[i].m_name),
                                                          COLUMNS[i].m_nDefault));
}

void CReportListView::SaveColumnWidths() const
{
    // Widths of columns that were never made, or never on screen, are not the user's.
    if (!m_bColumnsCreated || !m_bShown || header()->count() < 3)
        return;
    for (int i = 0; i < 3; ++i)
        CViewerProfile::WriteInt(m_strSection, QString::fromLatin1(COLUMNS[i].m_name), header()->sectionSize(i));
}

void CReportListView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    m_bShown = true;
}

std::vector<int> CReportListView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CReportListView::FirstSelectedRow() const
{
    int first = -1;
    if (!selectionModel())
        return first;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}
