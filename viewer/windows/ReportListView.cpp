#include "ReportListView.h"

#include "ReportModel.h"
#include "ViewerProfile.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {
constexpr int REPORT_COLUMNS = 3;
constexpr int STRETCHED_COLUMN = REPORT_COLUMNS - 1;
constexpr const char* COLUMN_KEYS[REPORT_COLUMNS] = {"NameWidth", "UpdateWidth", "SizeWidth"};
constexpr int DEFAULT_NAME_WIDTH = 200;
constexpr int DEFAULT_SIZE_WIDTH = 80;
}  // namespace

CReportListView::CReportListView(QString section, QWidget* parent) : QTreeView(parent), m_strSection(std::move(section))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Sorting is the model's, driven by the title clicks below: QTreeView's own sorting
    // knows no way back to the stored order.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // The last column is stretched here, so that its own width stays what the profile keeps.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CReportListView::ClickColumnTitle);
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_bArranging || column < 0 || column >= REPORT_COLUMNS)
            return;
        // The user's (or the program's) width: the first column stops growing by itself.
        m_ownWidths[size_t(column)] = size;
        if (column == 0)
            m_bGrowFirst = false;
        ArrangeColumns();
    });
}

CReportListView::~CReportListView() { SaveColumnWidths(); }

void CReportListView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    UpdateSortIndicator();
}

CReportModel* CReportListView::ReportModel() const { return qobject_cast<CReportModel*>(model()); }

int CReportListView::DefaultColumnWidth(int column) const
{
    int width = 0;
    if (column == 1) {
        // Digits differ in width in most fonts: a date made of the widest one fits any date.
        const QFontMetrics metrics = fontMetrics();
        QChar widest = u'0';
        for (char16_t d = u'0'; d <= u'9'; ++d)
            if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
                widest = QChar(d);
        QString sample = QStringLiteral("0000/00/00 00:00");
        sample.replace(u'0', widest);
        // The item delegate leaves a focus-frame margin and a pixel on each side of a text;
        // the style may add more, so it measures a cell of that text too.
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        QStyleOptionViewItem cell;
        initViewItemOption(&cell);
        cell.features |= QStyleOptionViewItem::HasDisplay;
        cell.text = sample;
        cell.fontMetrics = metrics;
        width = std::max(metrics.horizontalAdvance(sample) + margin,
                         style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this).width());
    } else {
        width = column == 0 ? DEFAULT_NAME_WIDTH : DEFAULT_SIZE_WIDTH;
    }
    if (model() && column < header()->count())
        width = std::max(width, header()->sectionSizeHint(column));
    return width;
}

int CReportListView::ColumnWidth(int column) const
{
    return column >= 0 && column < REPORT_COLUMNS ? m_ownWidths[size_t(column)] : 0;
}

int CReportListView::FittedColumnWidth(int column) const
{
    return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
}

int CReportListView::VisibleRowsWidth(int column) const
{
    // Only what is on screen: the view's own measure also reads a thousand rows beyond it,
    // which a refill of a million hits would pay for every time. The rows are all of one
    // height and the list is flat, so the rows on screen follow from the first one.
    int width = header()->sectionSizeHint(column);
    const QModelIndex first = indexAt(QPoint(0, 0));
    if (!first.isValid())
        return width;
    const int height = std::max(1, rowHeight(first));
    const int last = std::min(model()->rowCount(), first.row() + viewport()->height() / height + 2);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first.row(); row < last; ++row)
        width = std::max(width, itemDelegate()->sizeHint(option, model()->index(row, column)).width());
    return width;
}

void CReportListView::CreateColumns()
{
    if (m_bColumnsCreated)
        return;
    int widths[REPORT_COLUMNS];
    for (int i = 0; i < REPORT_COLUMNS; ++i)
        widths[i] = CViewerProfile::GetInt(m_strSection, QString::fromLatin1(COLUMN_KEYS[i]), DefaultColumnWidth(i));
    for (int i = 0; i < REPORT_COLUMNS; ++i)
        m_ownWidths[size_t(i)] = widths[i];
    m_bColumnsCreated = true;
    ArrangeColumns();
}

void CReportListView::SaveColumnWidths() const
{
    // Widths of columns that were never made, or never on screen, are not the user's.
    if (!m_bColumnsCreated || !m_bShown || header()->count() < REPORT_COLUMNS)
        return;
    for (int i = 0; i < REPORT_COLUMNS; ++i)
        CViewerProfile::WriteInt(m_strSection, QString::fromLatin1(COLUMN_KEYS[i]), ColumnWidth(i));
}

void CReportListView::ArrangeColumns()
{
    if (!m_bColumnsCreated || header()->count() < REPORT_COLUMNS)
        return;
    int room = viewport()->width();
    for (int width : m_ownWidths)
        room -= width;
    // The name takes the room that would otherwise stay blank, so a size or date stays next
    // to its name on a wide window; the column's own width stays what is stored.
    int first = m_ownWidths[0];
    if (m_bGrowFirst && room > 0)
        first += room;
    m_bArranging = true;
    header()->resizeSection(0, first);
    header()->resizeSection(1, m_ownWidths[1]);
    header()->resizeSection(STRETCHED_COLUMN,
                            std::max(m_ownWidths[STRETCHED_COLUMN], viewport()->width() - first - m_ownWidths[1]));
    m_bArranging = false;
}

void CReportListView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    m_bShown = true;
    ArrangeColumns();
}

void CReportListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    ArrangeColumns();
}

bool CReportListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    }
    return true;
}

QString CReportListView::ToolTipAt(const QPoint& pos) const
{
    // A pointer resting on a list does not keep repeating what is on screen.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (itemDelegate()->sizeHint(option, index).width() <= visualRect(index).width())
        return {};
    return index.data(Qt::DisplayRole).toString();
}

void CReportListView::ClickColumnTitle(int column)
{
    CReportModel* m = ReportModel();
    if (!m)
        return;
    if (m->SortColumn() != column)
        m->sort(column, Qt::AscendingOrder);
    else if (m->SortOrder() == Qt::AscendingOrder)
        m->sort(column, Qt::DescendingOrder);
    else
        m->sort(-1);
    UpdateSortIndicator();
}

void CReportListView::RestoreStoredOrder()
{
    if (CReportModel* m = ReportModel()) {
        m->sort(-1);
        UpdateSortIndicator();
    }
}

void CReportListView::AddRestoreOrderItem(QMenu* menu)
{
    menu->addSeparator();
    QAction* restore =
        menu->addAction(QStringLiteral("元の順序に戻す(&O)"), this, &CReportListView::RestoreStoredOrder);
    restore->setEnabled(IsSorted());
}

bool CReportListView::IsSorted() const
{
    const CReportModel* m = ReportModel();
    return m && m->SortColumn() >= 0;
}

void CReportListView::UpdateSortIndicator()
{
    // The header flips its own indicator on a click; the model's key is what counts.
    const CReportModel* m = ReportModel();
    const bool sorted = m && m->SortColumn() >= 0;
    header()->setSortIndicatorShown(sorted);
    if (sorted)
        header()->setSortIndicator(m->SortColumn(), m->SortOrder());
}

void CReportListView::SelectRowForContextMenu(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !selectionModel() || selectionModel()->isRowSelected(index.row()))
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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

std::u16string CReportListView::SelectedPathsText() const
{
    const CReportModel* m = ReportModel();
    const std::vector<int> rows = SelectedRows();
    if (!m || rows.empty())
        return {};
    if (rows.size() == 1)
        return m->RowPath(rows.front());
    std::u16string text;
    for (int row : rows) {
        text += m->RowPath(row);
        text += u"\r\n";
    }
    return text;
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
