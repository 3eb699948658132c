/*
 * Shows one folder of the loaded tree as a treemap and as a sorted list, and passes clicks in
 * either on to the document's other views. ShowFolder notes the folder and Refill puts it into
 * map, list and path bar, but only while the dock is visible; m_bFilled records whether that has
 * happened. Clicks and zooms go out through SelectInViews, which sets m_bSelecting so that the
 * folder hint coming back does not move the map. When a load starts, the pointers into the tree
 * are dropped, and updates are ignored until it ends.
 */
#include "SpaceView.h"

#include "CommandIds.h"
#include "FolderInfo.h"
#include "FolderLabel.h"
#include "QuorrinDoc.h"
#include "SearchResult.h"
#include "SpaceListModel.h"
#include "SpaceMapWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// The share column: a bar of the row's share under its text, in the palette's highlight.
class CShareBarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the cell itself instead of calling the base class, because the bar has to lie between
    // background and text: panel first, then bar, then text. The share must be a fraction from 0
    // to 1; a cell 120 pixels wide leaves 116 after the margins, so a share of 0.5 gives a bar of
    // 58. A missing value reads as 0 and draws no bar.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const double share = index.data(CSpaceListModel::SHARE_ROLE).toDouble();
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        // This primitive paints only the row's background, so the text that initStyleOption put
        // into plain is not drawn a second time.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, plain.widget);
        const QRect cell = option.rect.adjusted(2, 3, -2, -3);
        QColor bar = option.palette.color(QPalette::Highlight);
        bar.setAlpha(option.state & QStyle::State_Selected ? 255 : 110);
        painter->fillRect(QRect(cell.left(), cell.top(), int(cell.width() * share), cell.height()), bar);
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(cell.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
};

// The legend: a swatch and the name of each kind, and the folders' colour.
QWidget* MakeLegend(QWidget* parent)
{
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("SpaceLegend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(10);
    // The label text is rich text, so the name is escaped to keep a < or & in it from being read
    // as markup. Passing both values to one arg call also keeps a % in the name from being taken
    // for a placeholder.
    const auto add = [&](const QColor& color, const QString& name) {
        auto* item = new QLabel(legend);
        item->setText(QStringLiteral("<span style=\"color:%1\">■</span> %2").arg(color.name(), name.toHtmlEscaped()));
        row->addWidget(item);
    };
    // Relies on the kinds being numbered from 0 to FILE_KIND_COUNT - 1 without gaps.
    for (int k = 0; k < FILE_KIND_COUNT; ++k)
        add(SpaceKindColor(FileKind(k)), Text(FileKindName(FileKind(k))));
    add(SpaceFolderColor(), QStringLiteral("フォルダ・小さな項目"));
    row->addStretch(1);
    return legend;
}
}  // namespace

CSpaceView::CSpaceView(CQuorrinDoc& doc, QWidget* parent)
    : QDockWidget(QStringLiteral("容量マップ"), parent), m_doc(doc)
{
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing it
    // loses the saved position.
    setObjectName(QStringLiteral("SpaceView"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* bar = new QHBoxLayout;
    m_pUp = new QToolButton(body);
    m_pUp->setObjectName(QStringLiteral("SpaceUp"));
    m_pUp->setText(QStringLiteral("上へ"));
    m_pUp->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_pUp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pUp->setToolTip(QStringLiteral("ひとつ上のフォルダを表示する"));
    connect(m_pUp, &QToolButton::clicked, this, [this] {
        if (m_pShown && m_pShown->m_parent)
            Zoom(m_pShown->m_parent);
    });
    bar->addWidget(m_pUp);
    m_pCrumbs = new QHBoxLayout;
    m_pCrumbs->setSpacing(0);
    bar->addLayout(m_pCrumbs);
    bar->addStretch(1);
    m_pSummary = new QLabel(body);
    m_pSummary->setObjectName(QStringLiteral("SpaceSummary"));
    bar->addWidget(m_pSummary);
    column->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, body);
    split->setObjectName(QStringLiteral("SpaceSplitter"));
    auto* top = new QWidget(split);
    auto* mapColumn = new QVBoxLayout(top);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    mapColumn->setSpacing(2);
    m_pMap = new CSpaceMapWidget(top);
    mapColumn->addWidget(m_pMap, 1);
    mapColumn->addWidget(MakeLegend(top));
    m_pList = new QTreeView(split);
    m_pList->setObjectName(QStringLiteral("SpaceList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pModel = new CSpaceListModel(this);
    m_pList->setModel(m_pModel);
    // The view does not take ownership of a delegate or a model, so each is given a parent here
    // that deletes it.
    m_pList->setItemDelegateForColumn(CSpaceListModel::COLUMN_SHARE, new CShareBarDelegate(m_pList));
    m_pList->setSortingEnabled(true);
    m_pList->sortByColumn(CSpaceListModel::COLUMN_SIZE, Qt::DescendingOrder);
    QHeaderView* header = m_pList->header();
    // With the last section not stretched, the name column alone takes up the spare width; the
    // others start at a width counted in digits, so they follow the font.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(CSpaceListModel::COLUMN_NAME, QHeaderView::Stretch);
    const int digit = m_pList->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    header->resizeSection(CSpaceListModel::COLUMN_SIZE, 10 * digit);
    header->resizeSection(CSpaceListModel::COLUMN_SHARE, 16 * digit);
    header->resizeSection(CSpaceListModel::COLUMN_FILES, 11 * digit);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);
    setWidget(body);

    connect(m_pMap, &CSpaceMapWidget::NodeClicked, this, &CSpaceView::OnNodeClicked);
    connect(m_pMap, &CSpaceMapWidget::NodeDoubleClicked, this, &CSpaceView::OnNodeDoubleClicked);
    // On a double click Qt sends clicked for the first press and then doubleClicked, so a folder
    // row is first selected in the other views and then zoomed into.
    connect(m_pList, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { OnRowActivated(index.row(), false); });
    connect(m_pList, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { OnRowActivated(index.row(), true); });
    // Catches up with a folder that was only noted while the dock was hidden; Refill returns at
    // once if nothing is outstanding.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            Refill();
    });
    // Registered only now that the map, model and bar exist, since OnUpdate and OnLoadStarting use
    // them.
    m_doc.AddView(this);

    OnCommand(ID_VIEW_SPACE_MAP, [this] {
        setVisible(!isVisible());
        if (isVisible())
            raise();
    });
    OnUpdateCommand(ID_VIEW_SPACE_MAP, [this](CCmdUI& ui) { ui.SetCheck(isVisible()); });
    UpdateBar();
}

CSpaceView::~CSpaceView() { m_doc.RemoveView(this); }

void CSpaceView::OnLoadStarting()
{
    // The load thread deletes the tree: nothing may point into it.
    m_pShown = nullptr;
    // With this false, the next ShowFolder fills the view even when it is given null.
    m_bFilled = false;
    m_pMap->SetFolder(nullptr);
    m_pModel->SetFolder(nullptr);
    UpdateBar();
}

void CSpaceView::OnUpdate(IDocumentView*, UpdateHint hint, CObject* hintObject)
{
    if (m_doc.IsLoading())
        return;
    switch (hint) {
    case UpdateHint::HINT_REFRESH_ALL:
        // A refresh keeps the folder already shown. Only with none shown, or with the root gone,
        // is the current folder taken, or else the root, which may be null.
        if (!m_pShown || !m_doc.m_pRootFolder)
            ShowFolder(m_doc.m_pCurrentFolder ? m_doc.m_pCurrentFolder : m_doc.m_pRootFolder.get());
        break;
    case UpdateHint::HINT_FOLDER_SELECTED:
        // The view's own click selected the folder of a file: the map stays where it is.
        if (auto* selected = dynamic_cast<CFolderSelectedHint*>(hintObject); selected && !m_bSelecting)
            ShowFolder(selected->m_pFolder ? selected->m_pFolder : m_doc.m_pRootFolder.get());
        break;
    default:
        break;
    }
}

void CSpaceView::ShowFolder(const CFolderInfo* folder)
{
    // The same folder still goes on to Refill if it was noted but not yet filled in.
    if (folder == m_pShown && m_bFilled)
        return;
    m_pShown = folder;
    m_bFilled = false;
    Refill();
}

void CSpaceView::Refill()
{
    if (m_bFilled || !isVisible())
        return;  // hidden: the folder is only noted
    // Set before UpdateBar, which treats the view as empty while this is false.
    m_bFilled = true;
    m_pMap->SetFolder(m_pShown);
    m_pModel->SetFolder(m_pShown);
    UpdateBar();
}

QList<QToolButton*> CSpaceView::Crumbs() const
{
    QList<QToolButton*> crumbs;
    for (int i = 0; i < m_pCrumbs->count(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(m_pCrumbs->itemAt(i)->widget()))
            crumbs << button;
    return crumbs;
}

void CSpaceView::UpdateBar()
{
    while (QLayoutItem* item = m_pCrumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const CFolderInfo* shown = m_bFilled ? m_pShown : nullptr;
    m_pUp->setEnabled(shown && shown->m_parent);
    if (!shown) {
        m_pSummary->clear();
        return;
    }
    // Walks up to the folder without a parent and inserts each at the front, so a folder docs
    // inside work inside the root gives root, work, docs.
    std::vector<const CFolderInfo*> path;
    for (const CFolderInfo* f = shown; f; f = f->m_parent)
        path.insert(path.begin(), f);
    for (const CFolderInfo* f : path) {
        auto* crumb = new QToolButton(widget());
        crumb->setAutoRaise(true);
        // The top folder is labelled with the document's file name; an empty name shows as a
        // backslash.
        const QString name = f->m_parent ? Text(f->m_findData.cFileName()) : Text(m_doc.m_strFileName);
        crumb->setText((f->m_parent ? QStringLiteral("› ") : QString()) +
                       (name.isEmpty() ? QStringLiteral("\\") : name));
        crumb->setEnabled(f != shown);
        connect(crumb, &QToolButton::clicked, this, [this, f] { Zoom(f); });
        m_pCrumbs->addWidget(crumb);
    }
    // A negative file count is raised to 0 before the unsigned cast, which would turn -1 into
    // 18446744073709551615.
    m_pSummary->setText(QStringLiteral("%1  ファイル %2 個")
                            .arg(Text(FormatReadableSize(uint64_t(shown->m_totalSize))),
                                 Text(FormatWithCommas(uint64_t(std::max<int64_t>(shown->m_fileCount, 0))))));
}

void CSpaceView::Zoom(const CFolderInfo* folder)
{
    if (!folder)
        return;
    // The folder is shown first, so that SelectInViews sets its outline on the map of the new
    // folder.
    ShowFolder(folder);
    SelectInViews(folder, nullptr);
}

void CSpaceView::SelectInViews(const CFolderInfo* folder, const CFileInfo* entry)
{
    // The views take a jump target of the tree, which the document owns and lets them
    // change; this view hands on only what it was given.
    CSearchResult target(const_cast<CFolderInfo*>(folder), const_cast<CFileInfo*>(entry));
    // Covers only hints sent before UpdateAllViews returns. The target is a local too, so
    // receivers must not keep its address.
    m_bSelecting = true;
    m_doc.UpdateAllViews(this, UpdateHint::HINT_JUMP_TO, &target);
    m_bSelecting = false;
    m_pMap->SetSelectedEntry(entry ? static_cast<const void*>(entry) : folder);
}

void CSpaceView::OnNodeClicked(int node)
{
    const std::vector<CTreemapNode>& nodes = m_pMap->Layout().Nodes();
    if (node < 0 || size_t(node) >= nodes.size())
        return;
    const CTreemapNode& n = nodes[size_t(node)];
    switch (n.m_kind) {
    case NodeKind::file:
        // A file node does not name its folder; the entry of its parent node does. Merged nodes
        // carry the folder itself.
        SelectInViews(static_cast<const CFolderInfo*>(nodes[n.m_nParent].m_pEntry), n.m_pEntry);
        break;
    case NodeKind::folder:
    case NodeKind::merged:
        SelectInViews(static_cast<const CFolderInfo*>(n.m_pEntry), nullptr);
        break;
    }
    // Only nodes of depth 1, directly inside the shown folder, are looked up by their entry.
    // setCurrentIndex does not emit clicked, so OnRowActivated is not run again. n points into the
    // map's layout and is read after SelectInViews, which relies on the map keeping its folder.
    if (const int row = m_pModel->RowOf(n.m_nDepth == 1 ? n.m_pEntry : nullptr); row >= 0)
        m_pList->setCurrentIndex(m_pModel->index(row, 0));
}

void CSpaceView::OnNodeDoubleClicked(int node)
{
    const std::vector<CTreemapNode>& nodes = m_pMap->Layout().Nodes();
    if (node < 0 || size_t(node) >= nodes.size())
        return;
    const CTreemapNode& n = nodes[size_t(node)];
    // A folder opens; a file or the merged entries open the folder that holds them.
    const CFileInfo* target = n.m_kind == NodeKind::file ? nodes[n.m_nParent].m_pEntry : n.m_pEntry;
    const auto* folder = static_cast<const CFolderInfo*>(target);
    // A double click on the shown folder itself, or on a file directly in it, has nothing to open.
    if (folder != m_pShown)
        Zoom(folder);
}

void CSpaceView::OnRowActivated(int row, bool zoom)
{
    const CFileInfo* entry = m_pModel->EntryAt(row);
    if (!entry || !m_pShown)
        return;
    if (m_pModel->IsFolder(row)) {
        const auto* folder = static_cast<const CFolderInfo*>(entry);
        if (zoom)
            Zoom(folder);
        else
            SelectInViews(folder, nullptr);
        return;
    }
    // The list holds only the shown folder's direct contents, so m_pShown is the file's folder;
    // zoom makes no difference for a file.
    SelectInViews(m_pShown, entry);
}
