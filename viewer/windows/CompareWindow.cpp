/*
 * Builds the comparison window and carries out its commands. The constructor derives the folder
 * tree from the difference list, puts one model over each, and links them: the current folder in
 * the left view decides what the list at the right shows. Jumps from either view or the button end
 * in JumpToPath, which asks the callback given by the owner, while exports pass the full list on
 * to a file. The models refer to the list and the tree by reference, so both stay unchanged for
 * the window's life and the views are detached before they go.
 */
#include "CompareWindow.h"

#include "CommandIds.h"
#include "CompareListModel.h"
#include "CompareTreeModel.h"
#include "DiffExport.h"
#include "DiffFolders.h"
#include "DiffSummary.h"
#include "ViewerPrompts.h"
#include "ViewerStrings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// The folder a path lies in ("\a\b" and "\a\b\" lie in "\a\"); "\" for the top folder.
std::u16string FolderOf(const std::u16string& path)
{
    // The trailing backslash of a folder is dropped first, or the folder would be found to lie in
    // itself. The result keeps its own trailing backslash, so calls can be chained: "\a\b\" gives
    // "\a\", that gives "\", and "\" gives "\" again.
    std::u16string_view own = path;
    if (own.size() > 1 && own.back() == u'\\')
        own.remove_suffix(1);
    const size_t slash = own.rfind(u'\\');
    return slash == std::u16string_view::npos ? u"\\" : std::u16string(own.substr(0, slash + 1));
}

// "old.qdx (2024/03/05 09:07)", or the name alone when the time is not known.
QString NameWithTime(const QString& name, const QString& time)
{
    return time.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, time);
}
}  // namespace

// The folders are built from m_entries, not from the moved-from parameter. This relies on
// m_entries being declared before m_pFolders in the class, since members are initialised in
// declaration order.
CCompareWindow::CCompareWindow(std::vector<CDiffEntry> entries, CCompareSides sides, IViewerPrompts& prompts,
                               std::function<bool(const std::u16string&)> jump, std::function<void()> swap,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_entries(std::move(entries)), m_sides(std::move(sides)),
      m_pFolders(BuildDiffFolders(m_entries)), m_prompts(prompts), m_jump(std::move(jump))
{
    // Both names go into one arg call, which replaces the markers in a single pass: a catalog name
    // that itself holds "%2" is left as it is.
    setWindowTitle(QStringLiteral("カタログの比較 - %1 → %2")
                       .arg(NameWithTime(m_sides.m_strOldName, m_sides.m_strOldTime),
                            NameWithTime(m_sides.m_strNewName, m_sides.m_strNewTime)));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(HeaderText(), this);
    header->setObjectName(QStringLiteral("CompareHeader"));
    // A label otherwise guesses its format, and a catalog name that looks like markup would be
    // rendered instead of shown.
    header->setTextFormat(Qt::PlainText);
    layout->addWidget(header);
    m_pSummary = new QLabel(SummaryText(), this);
    m_pSummary->setObjectName(QStringLiteral("CompareSummary"));
    layout->addWidget(m_pSummary);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_pTreeModel = new CCompareTreeModel(*m_pFolders, this);
    m_pTreeView = new QTreeView(splitter);
    m_pTreeView->setObjectName(QStringLiteral("CompareFolders"));
    m_pTreeView->setHeaderHidden(true);
    m_pTreeView->setModel(m_pTreeModel);
    m_pListModel = new CCompareListModel(m_entries, this);
    m_pListView = new QTreeView(splitter);
    m_pListView->setObjectName(QStringLiteral("CompareList"));
    m_pListView->setRootIsDecorated(false);
    m_pListView->setUniformRowHeights(true);
    m_pListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pListView->setModel(m_pListModel);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    auto* jumpButton = new QPushButton(QStringLiteral("ジャンプ(&J)"), this);
    m_pSwap = new QPushButton(QStringLiteral("入れ替え(&S)"), this);
    m_pSwap->setToolTip(QStringLiteral("古い方と新しい方を入れ替えて比較し直します"));
    // Has to be read before swap is moved into the button's handler below.
    m_pSwap->setEnabled(bool(swap));
    auto* ansi = new QPushButton(QStringLiteral("ファイル出力(ANSI)..."), this);
    auto* utf16 = new QPushButton(QStringLiteral("ファイル出力(UTF-16 LE)..."), this);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    buttons->addWidget(jumpButton);
    buttons->addWidget(m_pSwap);
    buttons->addStretch(1);
    buttons->addWidget(ansi);
    buttons->addWidget(utf16);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // A view gets its selection model from setModel, so this connection has to come after it. It
    // also has to come before setCurrentIndex below, whose signal fills the list for the first
    // time.
    connect(m_pTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_pListModel->SetFolder(m_pTreeModel->FolderAt(current)); });
    connect(m_pTreeView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const CDiffFolder* folder = m_pTreeModel->FolderAt(index))
            JumpToPath(folder->path);
    });
    connect(m_pListView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { JumpToRow(index); });
    // With no current row the index is invalid and JumpToRow does nothing.
    connect(jumpButton, &QPushButton::clicked, this, [this] { JumpToRow(m_pListView->currentIndex()); });
    connect(ansi, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::ansi); });
    connect(utf16, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::utf16le); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Calling an empty std::function would throw, so without a swap the button is disabled and has
    // no handler.
    if (swap)
        connect(m_pSwap, &QPushButton::clicked, this, [swap = std::move(swap)] { swap(); });

    const QModelIndex top = m_pTreeModel->index(0, 0);
    // Depth 0 would open just the top folder; 2 opens it and two levels beneath it.
    m_pTreeView->expandRecursively(top, 2);
    m_pTreeView->setCurrentIndex(top);
    m_pListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The child views are deleted by the QWidget base, which is destroyed after this class's members.
CCompareWindow::~CCompareWindow()
{
    // The views would lay out once more as the widget closes, after the list and the tree
    // they show are gone: they let go of the models first.
    m_pListView->setModel(nullptr);
    m_pTreeView->setModel(nullptr);
}

QString CCompareWindow::HeaderText() const
{
    // "比較元 (古い方、開いているカタログ)", "比較先", ...: what applies to each side.
    const auto side = [this](const QString& age, bool open) {
        // The old side, when it is also the open catalog and the times are in order, gets "
        // (古い方、開いているカタログ)". A side with neither note gets no brackets.
        QStringList notes;
        if (m_sides.m_bInTimeOrder)
            notes << age;
        if (open)
            notes << QStringLiteral("開いているカタログ");
        return notes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("、")));
    };
    return QStringLiteral("比較元%1: %2    比較先%3: %4")
        .arg(side(QStringLiteral("古い方"), !m_sides.m_bOpenIsNew),
             NameWithTime(m_sides.m_strOldName, m_sides.m_strOldTime),
             side(QStringLiteral("新しい方"), m_sides.m_bOpenIsNew),
             NameWithTime(m_sides.m_strNewName, m_sides.m_strNewTime));
}

QString CCompareWindow::SummaryText() const
{
    if (m_entries.empty())
        return QStringLiteral("違いはありません");
    const CDiffSummary s = SummarizeDiff(m_entries);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);  // "," between groups of three
    // The chained arg calls fill the lowest marker left each time, so the values must stay in
    // marker order. Digits and commas can't bring in a new marker.
    QString text = QStringLiteral("追加 %1 (%2 バイト)、削除 %3 (%4 バイト)、変更 %5、移動 %6")
                       .arg(s.m_added)
                       .arg(c.toString(qulonglong(s.m_addedBytes)))
                       .arg(s.m_removed)
                       .arg(c.toString(qulonglong(s.m_removedBytes)))
                       .arg(s.m_changed)
                       .arg(s.m_moved);
    // Only a comparison of contents has this kind: other summaries stay as they were.
    if (s.m_content != 0)
        text += QStringLiteral("、内容 %1").arg(s.m_content);
    return text;
}

void CCompareWindow::JumpToRow(const QModelIndex& listIndex)
{
    if (const CDiffEntry* entry = m_pListModel->EntryAt(listIndex))
        JumpToPath(entry->path);
}

void CCompareWindow::JumpToPath(std::u16string path)
{
    // For "\a\b\c.txt" the tries are that path, "\a\b\", "\a\" and "\", stopping at the first one
    // the callback accepts. Each step removes one name, so the loop ends at "\", which is itself
    // tried before giving up.
    for (;;) {
        if (m_jump(path))
            return;
        if (path == u"\\")
            break;
        path = FolderOf(path);
    }
    m_prompts.MessageBox(this, Text(APP_TITLE), Text(TEXT_PATH_NOT_FOUND), IViewerPrompts::Icon::ICON_NONE);
}

void CCompareWindow::ExportList(ExportEncoding encoding)
{
    QString path;
    // A cancelled picker leaves without a message and nothing is written.
    if (!m_prompts.PickSaveFile(this, path))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The whole list goes out, whatever folder is selected. m_catalogPaths is empty until
    // SetCatalogPaths is called, so the owner has to set it before an export can take those files
    // into account.
    const CExportReport report = ExportDiffListToFile(path.toStdString(), m_entries, encoding, m_catalogPaths);
    // Override cursors are stacked: this undoes the one set above, and does so before the message
    // box waits for the user.
    QApplication::restoreOverrideCursor();
    m_prompts.MessageBox(this, Text(APP_TITLE), QString::fromStdU16String(report.m_strMessage),
                         IViewerPrompts::Icon::ICON_NONE);
}
