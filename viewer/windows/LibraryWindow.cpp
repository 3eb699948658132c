/*
 * Shows the catalog library as an editable table over a search panel and keeps the search index
 * current in the background. Handlers change the CCatalogLibrary, then Reload copies its list into
 * the model, restores the selection and lets UpdateIndexIfStale decide whether the index needs
 * work. That work runs in m_indexJob; a timer polls its counters and OnIndexFinished takes the
 * result on the window's thread. m_revision tells which state of the library is on screen, and
 * m_nIndexSerial tells the current job's finish from an older one's. OpenLibrary has to succeed
 * first: until then m_pLibrary is null and the library handlers return at once.
 */
#include "LibraryWindow.h"

#include "CommandIds.h"
#include "LibraryHost.h"
#include "LibraryModel.h"
#include "LibrarySearchPanel.h"
#include "NativePath.h"
#include "QuorrinProduct.h"
#include "ViewerPrompts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <system_error>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// Whether the one selected catalog can be saved again: its file is there, the folder it was
// saved from is a folder now, and both paths are text that turns back into the same bytes
// (they go to Brindlet as its arguments).
bool CanResave(const std::vector<CLibraryCatalog>& selected)
{
    if (selected.size() != 1)
        return false;
    const CLibraryCatalog& c = selected.front();
    struct stat st;
    // The tests stop at the first that fails, so the file system is asked last and only about a
    // usable path. stat follows symbolic links, so a link to a folder counts as a folder.
    return !c.m_bMissing && !c.m_strSavedFolder.empty() && HasExactText(c.m_strSavedFolder) &&
           HasExactText(c.m_strPath) && ::stat(c.m_strSavedFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The save tool beside this program: in the same folder once installed, in its own folder
// of the build tree, else wherever PATH finds it.
QString BrindletProgram()
{
    // The first executable candidate wins. From /build/viewer/app, for example, the second one
    // resolves to /build/savetool/Brindlet; canonicalFilePath removes the dots and links from the
    // result.
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {here + QStringLiteral("/Brindlet"), here + QStringLiteral("/../../savetool/Brindlet")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("Brindlet"));
    // With nothing found the bare name is still returned, so that the start fails in OnResave and
    // its message can name the program.
    return found.isEmpty() ? QStringLiteral("Brindlet") : found;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Digits are grouped as the user's locale does it, such as 1,234,567. The cast picks one overload
// of toString, since int64_t may be a different type from qlonglong.
QString Count(int64_t n) { return QLocale().toString(qlonglong(n)); }

// The list, telling whether a cell is being edited (a reload then waits).
class CLibraryTable : public QTableView {
public:
    using QTableView::QTableView;
    // state() is protected in the Qt view, hence the subclass. Reload casts m_pList to this type
    // without a check, so the list has to be created as a CLibraryTable.
    bool IsEditing() const { return state() == EditingState; }
};
}  // namespace

// Builds the widgets and connections but does not open the library, so the closing EnableControls
// leaves the library buttons disabled until OpenLibrary succeeds.
CLibraryWindow::CLibraryWindow(ILibraryHost& host, IViewerPrompts& prompts, std::string libraryFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host), m_prompts(prompts), m_strFolder(std::move(libraryFolder))
{
    setObjectName(QStringLiteral("LibraryWindow"));
    setWindowTitle(QStringLiteral("ライブラリ - ") + Text(APP_TITLE));
    setWindowIcon(QuorrinProduct::AppIcon());

    m_pModel = new CLibraryModel(this);
    // Text typed into a cell reaches the library through this callback; CommitEdit's answer tells
    // the model whether the new text was stored.
    m_pModel->SetCommit([this](int64_t id, CLibraryModel::Column column, const std::u16string& text) {
        return CommitEdit(id, column, text);
    });
    m_pList = new CLibraryTable(this);
    m_pList->setObjectName(QStringLiteral("LibraryList"));
    m_pList->setModel(m_pModel);
    // Selecting whole rows matters to the handlers: selectedRows() returns just the rows whose
    // columns are all selected.
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An editor opens by the edit key or by a click on an already selected cell; a double click
    // does not open one.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_pList->verticalHeader()->hide();
    m_pList->verticalHeader()->setDefaultSectionSize(m_pList->fontMetrics().height() + 6);
    m_pList->horizontalHeader()->setStretchLastSection(true);
    m_pList->setWordWrap(false);
    m_pList->setTextElideMode(Qt::ElideMiddle);  // folders and catalog files: their last names stay in sight

    m_pAdd = MakeButton(this, QStringLiteral("追加..."), "LibraryAdd");
    m_pRemove = MakeButton(this, QStringLiteral("削除"), "LibraryRemove");
    m_pEditLabel = MakeButton(this, QStringLiteral("ラベルを編集"), "LibraryEditLabel");
    m_pEditNote = MakeButton(this, QStringLiteral("メモを編集"), "LibraryEditNote");
    m_pResave = MakeButton(this, QStringLiteral("再保存"), "LibraryResave");
    m_pResave->setToolTip(
        QStringLiteral("保存したフォルダを同じカタログファイルに保存し直します (ラベルとメモはそのまま)"));
    m_pWatch = new QToolButton(this);
    m_pWatch->setObjectName(QStringLiteral("LibraryWatch"));
    m_pWatch->setText(QStringLiteral("監視フォルダ"));
    m_pWatch->setPopupMode(QToolButton::InstantPopup);
    m_pWatchMenu = new QMenu(m_pWatch);
    m_pWatch->setMenu(m_pWatchMenu);
    m_pRefresh = MakeButton(this, QStringLiteral("最新の状態にする"), "LibraryRefresh");
    m_pDuplicates = MakeButton(this, QStringLiteral("重複ファイル..."), "LibraryDuplicates");
    m_pDuplicates->setToolTip(QStringLiteral("選択したカタログから、同じ内容と思われるファイルを探します"));
    m_pUpdateIndex = MakeButton(this, QStringLiteral("索引を更新"), "LibraryUpdateIndex");
    m_pCancelIndex = MakeButton(this, QStringLiteral("中止"), "LibraryIndexCancel");
    m_pIndexProgress = new QProgressBar(this);
    m_pIndexProgress->setObjectName(QStringLiteral("LibraryIndexProgress"));
    // The bar counts in thousandths, the scale OnIndexTimer computes its value in.
    m_pIndexProgress->setRange(0, 1000);
    m_pIndexProgress->setTextVisible(false);
    m_pIndexProgress->hide();
    m_pCancelIndex->hide();
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("LibraryStatus"));
    m_pRefreshNote = new QLabel(this);
    m_pRefreshNote->setObjectName(QStringLiteral("LibraryRefreshNote"));
    m_pRefreshNote->setWordWrap(true);
    m_pRefreshNote->hide();

    // The panel gets a callback instead of a list, so a search asks for the catalogs as they are
    // at that moment, after any reload or change of selection.
    m_pSearch = new CLibrarySearchPanel(
        m_host, m_prompts,
        [this](bool selectedOnly) { return selectedOnly ? SelectedCatalogs() : m_pModel->Catalogs(); }, m_strFolder,
        this);

    auto* buttons = new QHBoxLayout;
    // The element type is spelled out because the pointers are of different widget classes, from
    // which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pAdd, m_pRemove, m_pEditLabel, m_pEditNote, m_pResave, m_pWatch,
                                                      m_pRefresh, m_pDuplicates})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(m_pUpdateIndex);
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(m_pStatus, 1);
    indexRow->addWidget(m_pIndexProgress, 1);
    indexRow->addWidget(m_pCancelIndex);
    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(buttons);
    topLayout->addWidget(m_pList, 1);
    topLayout->addWidget(m_pRefreshNote);
    topLayout->addLayout(indexRow);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(m_pSearch);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    const QFontMetrics fm(font());
    resize(fm.averageCharWidth() * 130, fm.height() * 36);

    connect(m_pAdd, &QPushButton::clicked, this, &CLibraryWindow::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CLibraryWindow::OnRemove);
    connect(m_pEditLabel, &QPushButton::clicked, this, &CLibraryWindow::OnEditLabel);
    connect(m_pEditNote, &QPushButton::clicked, this, &CLibraryWindow::OnEditNote);
    connect(m_pResave, &QPushButton::clicked, this, &CLibraryWindow::OnResave);
    connect(m_pWatchMenu, &QMenu::aboutToShow, this, &CLibraryWindow::FillWatchMenu);
    connect(m_pRefresh, &QPushButton::clicked, this, &CLibraryWindow::OnRefresh);
    connect(m_pUpdateIndex, &QPushButton::clicked, this, &CLibraryWindow::OnUpdateIndex);
    connect(m_pDuplicates, &QPushButton::clicked, this, [this] { m_host.ShowDuplicatesOfSelection(); });
    connect(m_pCancelIndex, &QPushButton::clicked, this, &CLibraryWindow::OnCancelIndex);
    // This has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would watch the one that was replaced.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { EnableControls(); });
    // A model reset clears the selection without emitting selectionChanged, so the buttons need
    // this second trigger.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { EnableControls(); });
    m_indexTimer.setInterval(100);
    connect(&m_indexTimer, &QTimer::timeout, this, &CLibraryWindow::OnIndexTimer);
    EnableControls();
}

// Stopping here, in the destructor's body, matters because StopJobs uses the search panel and the
// progress widgets, which the QWidget base deletes later. After a close it runs a second time and
// finds no index job running.
CLibraryWindow::~CLibraryWindow() { StopJobs(); }

void CLibraryWindow::StopJobs()
{
    m_pSearch->Stop();
    m_indexTimer.stop();
    if (m_indexJob.IsRunning()) {
        m_indexJob.Stop();  // an update stopped half-way leaves the earlier index as it was
        // A finish call of the stopped job may already be queued. If it carries serial 4 and the
        // counter is now 5, OnIndexFinished drops it, and IndexUpdateFinished is not emitted for
        // that job.
        ++m_nIndexSerial;
    }
    m_pIndexProgress->hide();
    m_pCancelIndex->hide();
    EnableControls();
}

void CLibraryWindow::closeEvent(QCloseEvent* event)
{
    StopJobs();
    QWidget::closeEvent(event);
}

void CLibraryWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Back in the window: show what another process (qdx, Brindlet) has changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_pLibrary) {
        std::u16string error;
        // Comparing revisions avoids reading the whole list at each activation. If the revision
        // cannot be read, the shown list stays and no message appears. If a cell is being edited,
        // Reload leaves m_revision alone, so the next activation tries again.
        const int64_t revision = m_pLibrary->Revision(error);
        if (error.empty() && revision != m_revision)
            Reload();
    }
}

void CLibraryWindow::ShowError(const std::u16string& text)
{
    m_prompts.MessageBox(this, Text(APP_TITLE), Text(text), IViewerPrompts::Icon::ICON_EXCLAMATION);
}

void CLibraryWindow::OpenLibrary()
{
    if (!m_pLibrary) {
        std::u16string error;
        // A failed opening leaves the pointer null, so a later OpenLibrary tries again; when the
        // library is already open, the call amounts to a refresh.
        m_pLibrary = CCatalogLibrary::Open(m_strFolder, error);
        if (!m_pLibrary) {
            m_pStatus->setText(QStringLiteral("ライブラリを開けませんでした"));
            ShowError(u"ライブラリを開けませんでした。\n" + error);
            EnableControls();
            return;
        }
    }
    OnRefresh();
}

void CLibraryWindow::Reload()
{
    // Resetting the model would close an open editor and lose the text typed so far.
    if (!m_pLibrary || static_cast<CLibraryTable*>(m_pList)->IsEditing())
        return;
    std::u16string error;
    // Has to be read before m_revision is overwritten: -1 means that no list has been loaded yet,
    // which lets FitColumns choose the opening widths.
    const bool first = m_revision < 0;
    // The revision is read before the list. If another process writes in between, the list is
    // newer than the number kept, and the next activation merely reads again; in the reverse order
    // that change could stay unnoticed.
    m_revision = m_pLibrary->Revision(error);
    std::vector<CLibraryCatalog> catalogs = m_pLibrary->Catalogs(error);
    if (!error.empty()) {
        ShowError(error);
        return;
    }
    // The selection is kept by id because rows can shift: an entry in row 3 may come back in row
    // 5, or not at all.
    std::set<int64_t> selected;
    for (const CLibraryCatalog& c : SelectedCatalogs())
        selected.insert(c.m_id);
    const CLibraryCatalog* current = m_pModel->CatalogAt(m_pList->currentIndex().row());
    // The id is copied out now since the pointer leads to an entry of the model, which Reset
    // replaces below. 0 stands for no current row.
    const int64_t currentId = current ? current->m_id : 0;
    // The totals have to be taken before the list is moved into the model.
    int64_t files = 0, missing = 0;
    for (const CLibraryCatalog& c : catalogs) {
        files += c.m_fileCount;
        missing += c.m_bMissing ? 1 : 0;
    }
    m_pModel->Reset(std::move(catalogs));
    FitColumns(first);
    for (int64_t id : selected) {
        const int row = m_pModel->RowOf(id);
        // An entry that has been removed has no row and simply drops out of the selection.
        if (row >= 0)
            m_pList->selectionModel()->select(m_pModel->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current cell, from which keyboard movement starts, without changing the
    // selection just restored.
    if (const int row = m_pModel->RowOf(currentId); row >= 0)
        m_pList->selectionModel()->setCurrentIndex(m_pModel->index(row, 0), QItemSelectionModel::NoUpdate);
    QString status = QStringLiteral("カタログ %1 個、ファイル %2 個").arg(Count(m_pModel->rowCount()), Count(files));
    if (missing != 0)
        status += QStringLiteral("、見つからないカタログ %1 個").arg(Count(missing));
    m_pStatus->setText(status);
    EnableControls();
    // Comes last because it may start an update, whose message then replaces the status text set
    // above.
    UpdateIndexIfStale();
}

void CLibraryWindow::FitColumns(bool first)
{
    // As wide as their texts (at most 40 characters), whenever the rows change: a catalog
    // added later is not cut short. A column the user made wider stays so.
    const int most = m_pList->fontMetrics().averageCharWidth() * 40;
    for (int column = 0; column < m_pModel->columnCount(); ++column) {
        // Has to be read before resizeColumnToContents changes it. With a limit of 320 pixels, a
        // text of 500 gives 320 on the first load; on a later one a column already 400 wide keeps
        // 400. After the first load columns can grow here but not shrink.
        const int before = m_pList->columnWidth(column);
        m_pList->resizeColumnToContents(column);
        const int fit = std::min(m_pList->columnWidth(column), most);
        m_pList->setColumnWidth(column, first ? fit : std::max(fit, before));
    }
}

std::vector<CLibraryCatalog> CLibraryWindow::SelectedCatalogs() const
{
    // The view does not promise an order for selected rows; the set sorts them, so rows picked as
    // 5, 2 come back as 2, 5. The catalogs returned are copies and stay valid after the model is
    // reset.
    std::set<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::vector<CLibraryCatalog> catalogs;
    for (int row : rows)
        if (const CLibraryCatalog* c = m_pModel->CatalogAt(row))
            catalogs.push_back(*c);
    return catalogs;
}

void CLibraryWindow::EnableControls()
{
    const bool open = m_pLibrary != nullptr;
    const bool indexing = m_indexJob.IsRunning();
    const bool hasSelection = open && m_pList->selectionModel()->hasSelection();
    const bool oneSelected = open && m_pList->selectionModel()->selectedRows().size() == 1;
    m_pAdd->setEnabled(open);
    m_pRemove->setEnabled(hasSelection);
    m_pEditLabel->setEnabled(oneSelected);
    m_pEditNote->setEnabled(oneSelected);
    // CanResave looks at the file system, so it is asked just when one row is selected.
    m_pResave->setEnabled(oneSelected && CanResave(SelectedCatalogs()));
    m_pWatch->setEnabled(open);
    m_pRefresh->setEnabled(open);
    m_pDuplicates->setEnabled(hasSelection);
    m_pUpdateIndex->setEnabled(open && !indexing && m_pModel->rowCount() > 0);
    // After a cancel request the job may run on for a while; the button is disabled meanwhile, as
    // a second request would add nothing.
    m_pCancelIndex->setEnabled(indexing && !m_indexJob.IsCancelRequested());
}

void CLibraryWindow::OnAdd()
{
    if (!m_pLibrary)
        return;
    QStringList picked;
    if (!m_prompts.PickOpenFiles(this, QStringLiteral("ライブラリに追加するカタログを選択"), picked))
        return;
    // Each file on its own: one that cannot be added is said, the others are added all the same.
    std::vector<int64_t> added;
    std::u16string errors;
    for (const QString& file : picked) {
        std::string path;
        std::u16string error;
        // Fails when the picked name does not lead back to the bytes of the real file name; adding
        // the altered name could point to another file or to none.
        if (!PickedPathBytes(file, path)) {
            error =
                u"ファイル名に文字として読めないバイトが含まれているため、ここからは追加できません。"
                u"qdx library add で追加してください: " +
                file.toStdU16String();
        } else if (const std::optional<CLibraryCatalog> catalog = m_pLibrary->Add(path, {}, error)) {
            added.push_back(catalog->m_id);
            continue;
        }
        errors += (errors.empty() ? u"" : u"\n") + error;
    }
    // The new entries have no rows in the model until the list is read again, so this has to come
    // before RowOf below.
    if (!added.empty())
        Reload();
    // Reload has brought back the earlier selection; clearing it leaves just the entries added now
    // selected.
    m_pList->clearSelection();
    for (const int64_t id : added)
        if (const int row = m_pModel->RowOf(id); row >= 0)
            m_pList->selectionModel()->select(m_pModel->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!errors.empty())
        ShowError(errors);
}

void CLibraryWindow::OnRemove()
{
    // These are copies, so the entries removed are those the user was asked about, even if the
    // list changes while the question is open.
    const std::vector<CLibraryCatalog> selected = SelectedCatalogs();
    if (!m_pLibrary || selected.empty())
        return;
    const QString question =
        selected.size() == 1
            ? QStringLiteral("「%1」をライブラリから外しますか？\nカタログファイルは消えません。")
                  .arg(QString::fromStdU16String(selected.front().m_strLabel))
            : QStringLiteral("選択した %1 個のカタログをライブラリから外しますか？\nカタログファイルは消えません。")
                  .arg(selected.size());
    if (m_prompts.MessageBox(this, Text(APP_TITLE), question, IViewerPrompts::Buttons::BUTTONS_OK_CANCEL,
                             IViewerPrompts::Icon::ICON_QUESTION) != IViewerPrompts::Answer::ANSWER_OK)
        return;
    // The first failure ends the loop, but removals already made stand, so the list is read again
    // in either case.
    for (const CLibraryCatalog& c : selected) {
        std::u16string error;
        if (!m_pLibrary->Remove(c.m_id, error)) {
            ShowError(error);
            break;
        }
    }
    Reload();
}

void CLibraryWindow::EditSelected(int column)
{
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const QModelIndex index = m_pModel->index(rows.front().row(), column);
    // The cell is made current before its editor opens, so focus and row selection stay with the
    // entry being edited. The finished text comes back through CommitEdit.
    m_pList->setCurrentIndex(index);
    m_pList->edit(index);
}

void CLibraryWindow::OnEditLabel() { EditSelected(CLibraryModel::COL_LABEL); }

void CLibraryWindow::OnEditNote() { EditSelected(CLibraryModel::COL_NOTE); }

void CLibraryWindow::OnResave()
{
    const std::vector<CLibraryCatalog> selected = SelectedCatalogs();
    // Checked again although the button was enabled by the same test: the saved folder can have
    // disappeared since then.
    if (!CanResave(selected))
        return;
    const CLibraryCatalog& c = selected.front();
    const QString program = BrindletProgram();
    // The paths go to Brindlet as arguments, never through a shell.
    const QStringList arguments{QStringLiteral("/target"), DisplayPath(c.m_strSavedFolder), QStringLiteral("/saveto"),
                                DisplayPath(c.m_strPath)};
    // A detached process runs on after this window or program has closed. The result says whether
    // it started, not whether the save succeeded. m_startProgram, when set, takes the place of the
    // real start.
    const bool started = m_testOptions.m_startProgram ? m_testOptions.m_startProgram(program, arguments)
                                                      : QProcess::startDetached(program, arguments);
    if (!started)
        ShowError(QStringLiteral("Brindlet を起動できません: %1").arg(program).toStdU16String());
}

bool CLibraryWindow::CommitEdit(int64_t id, int column, const std::u16string& text)
{
    if (!m_pLibrary)
        return false;
    std::u16string error;
    // A column other than COL_LABEL is stored as the note, so callers may pass just these two.
    const bool ok = column == CLibraryModel::COL_LABEL ? m_pLibrary->SetLabel(id, text, error)
                                                       : m_pLibrary->SetNote(id, text, error);
    if (!ok) {
        // After the editor has gone: a message box inside the commit would fight it for focus.
        QMetaObject::invokeMethod(
            this, [this, error] { ShowError(error); }, Qt::QueuedConnection);
        return false;
    }
    std::u16string ignored;
    // Takes over the revision that this edit produced; otherwise the next activation would take
    // the user's own edit for another process's change and read the list again.
    m_revision = m_pLibrary->Revision(ignored);
    // The list is in label order, which a search follows: read it again once the editor
    // has gone.
    if (column == CLibraryModel::COL_LABEL)
        QMetaObject::invokeMethod(this, &CLibraryWindow::Reload, Qt::QueuedConnection);
    return true;
}

void CLibraryWindow::FillWatchMenu()
{
    // The menu is rebuilt each time it is about to show, so it lists the folders watched at that
    // moment.
    m_pWatchMenu->clear();
    QAction* add = m_pWatchMenu->addAction(QStringLiteral("監視フォルダを追加..."));
    add->setObjectName(QStringLiteral("LibraryAddWatchFolder"));
    connect(add, &QAction::triggered, this, &CLibraryWindow::OnAddWatchFolder);
    if (!m_pLibrary)
        return;
    std::u16string error;
    // A failure to read the folders is not reported here: with no folders returned, the submenu is
    // left out and adding stays possible.
    const std::vector<std::string> folders = m_pLibrary->WatchFolders(error);
    if (folders.empty())
        return;
    QMenu* remove = m_pWatchMenu->addMenu(QStringLiteral("監視をやめる"));
    for (const std::string& folder : folders) {
        QAction* action = remove->addAction(DisplayPath(folder));
        // The folder is captured by value, as the vector is gone by the time the action is chosen.
        // The library gets these exact bytes, while the menu shows the display text.
        connect(action, &QAction::triggered, this, [this, folder] { OnRemoveWatchFolder(folder); });
    }
}

void CLibraryWindow::OnAddWatchFolder()
{
    if (!m_pLibrary)
        return;
    QString picked;
    if (!m_prompts.PickFolder(this, QStringLiteral("監視するフォルダ"), picked))
        return;
    std::string folder;
    if (!PickedPathBytes(picked, folder)) {
        ShowError(
            u"フォルダ名に文字として読めないバイトが含まれているため、ここからは追加できません。"
            u"qdx library watch で追加してください: " +
            picked.toStdU16String());
        return;
    }
    std::u16string error;
    if (!m_pLibrary->AddWatchFolder(folder, error))
        ShowError(error);
    // The list is read again even after an error, so it shows what the library really holds.
    Reload();
}

void CLibraryWindow::OnRemoveWatchFolder(const std::string& folder)
{
    if (!m_pLibrary)
        return;
    const QString question = QStringLiteral(
                                 "%1 の監視をやめますか？\nこのフォルダから加わったカタログはライブラリから外れます"
                                 " (カタログファイルは消えません)。")
                                 .arg(DisplayPath(folder));
    if (m_prompts.MessageBox(this, Text(APP_TITLE), question, IViewerPrompts::Buttons::BUTTONS_OK_CANCEL,
                             IViewerPrompts::Icon::ICON_QUESTION) != IViewerPrompts::Answer::ANSWER_OK)
        return;
    std::u16string error;
    if (!m_pLibrary->RemoveWatchFolder(folder, error))
        ShowError(error);
    Reload();
}

void CLibraryWindow::OnRefresh()
{
    if (!m_pLibrary)
        return;
    // The window waits for no other program: a list that may not be written now is shown as
    // last written, with a note saying so.
    std::u16string error;
    const auto refresh = m_pLibrary->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
    // A failed refresh does not end the method: the note is cleared and Reload still shows the
    // list as last stored.
    if (!refresh)
        ShowError(error);
    std::u16string notes;
    // The conditional yields a temporary vector, which the loop keeps alive until it ends.
    for (const std::u16string& note : refresh ? refresh->m_notes : std::vector<std::u16string>())
        notes += (notes.empty() ? u"" : u"\n") + note;
    m_pRefreshNote->setText(Text(notes));
    m_pRefreshNote->setVisible(!notes.empty());
    Reload();
}

void CLibraryWindow::OnUpdateIndex() { StartIndexUpdate(true); }

void CLibraryWindow::UpdateIndexIfStale()
{
    // While a job runs the revision is not marked as checked, so OnIndexFinished can make up for
    // the skipped check.
    if (!m_pLibrary || m_indexJob.IsRunning() || m_revision == m_nCheckedRevision)
        return;
    // Marked before anything starts, which prevents an endless loop. If revision 7 has an
    // unreadable catalog, its part stays stale after the update; the check at the end of that
    // update then sees 7 again and stops. Revision 8 is looked at anew.
    m_nCheckedRevision = m_revision;
    // A missing catalog has no part to make; it alone would start an update every time.
    std::vector<CLibraryCatalog> present;
    for (const CLibraryCatalog& c : m_pModel->Catalogs()) {
        if (!c.m_bMissing)
            present.push_back(c);
    }
    if (!present.empty() && !IsLibraryIndexFresh(m_strFolder, present))
        StartIndexUpdate(false);
}

void CLibraryWindow::StartIndexUpdate(bool asked)
{
    if (!m_pLibrary || m_indexJob.IsRunning())
        return;
    // The worker gets its own copy of the list and of the folder name, because the model belongs
    // to the window's thread and may be reset during the update.
    std::vector<CLibraryCatalog> catalogs = m_pModel->Catalogs();
    const unsigned serial = ++m_nIndexSerial;
    try {
        m_indexJob.Start(
            [folder = m_strFolder, catalogs = std::move(catalogs)](const std::atomic<bool>& cancel,
                                                                   CProgressCounters& progress) {
                return UpdateLibraryIndex(folder, catalogs, false, cancel, progress);
            },
            [this, serial] {
                // The queued call moves the finish to the window's thread, whichever thread
                // reports it, and Qt drops it if the window has been destroyed. The serial travels
                // along to identify the job.
                QMetaObject::invokeMethod(
                    this, [this, serial] { OnIndexFinished(serial); }, Qt::QueuedConnection);
            });
    } catch (const std::system_error& e) {
        if (asked)
            ShowError(QString::fromLocal8Bit(e.what()).toStdU16String());
        return;
    }
    // Setting this after Start is early enough: the finish call is queued and cannot run before
    // this method returns to the event loop.
    m_bIndexAsked = asked;
    m_pIndexProgress->setValue(0);
    m_pIndexProgress->show();
    m_pCancelIndex->show();
    m_pStatus->setText(QStringLiteral("索引を更新しています..."));
    m_indexTimer.start();
    EnableControls();
}

void CLibraryWindow::OnCancelIndex()
{
    if (!m_indexJob.IsRunning())
        return;
    // This is a request and does not wait. The progress widgets stay until the job ends and
    // OnIndexFinished reports the outcome.
    m_indexJob.Cancel();
    m_pStatus->setText(QStringLiteral("索引の更新を中止しています..."));
    EnableControls();
}

void CLibraryWindow::OnIndexTimer()
{
    if (!m_indexJob.IsRunning())
        return;
    // m_storedFiles: the entries to read in all, m_loadedFiles: read so far;
    // m_storedFolders: the catalogs, m_scannedFolders: done.
    const CProgressCounters& progress = m_indexJob.Progress();
    const int64_t total = ReadCounter(progress.m_storedFiles);
    const int64_t done = ReadCounter(progress.m_loadedFiles);
    // With 250 of 2000 entries read the value is 125. A total of 0, before the amount is known,
    // gives 0 instead of a division by zero, and the cap holds the bar at its end if more is read
    // than was counted.
    m_pIndexProgress->setValue(total > 0 ? int(std::min<int64_t>(1000, done * 1000 / total)) : 0);
    // After a cancel request the text set by OnCancelIndex stays, while the bar may still move.
    if (!m_indexJob.IsCancelRequested())
        m_pStatus->setText(
            QStringLiteral("索引を更新しています... カタログ %1 / %2")
                .arg(Count(ReadCounter(progress.m_scannedFolders)), Count(ReadCounter(progress.m_storedFolders))));
}

void CLibraryWindow::OnIndexFinished(unsigned serial)
{
    // Drops a queued finish whose job StopJobs has ended or a newer job has replaced; taking a
    // result then would concern the wrong job or none.
    if (serial != m_nIndexSerial || !m_indexJob.IsRunning())
        return;
    const CIndexUpdateOutcome outcome = m_indexJob.TakeResult();
    m_indexTimer.stop();
    m_pIndexProgress->hide();
    m_pCancelIndex->hide();
    EnableControls();
    if (!outcome.m_strError.empty()) {
        // An update the user asked for may interrupt with a message box; one that started by
        // itself puts the reason in the status line.
        if (m_bIndexAsked) {
            m_pStatus->setText(QStringLiteral("索引を更新できませんでした"));
            ShowError(u"索引を更新できませんでした。以前の索引はそのまま使えます。\n" + outcome.m_strError);
        } else {
            m_pStatus->setText(Text(u"索引を更新できませんでした: " + outcome.m_strError));
        }
    } else if (outcome.m_bCancelled) {
        m_pStatus->setText(QStringLiteral("索引の更新を中止しました。以前の索引はそのまま使えます"));
    } else {
        QString status = QStringLiteral("索引を更新しました: 作り直したカタログ %1 個、そのままのカタログ %2 個")
                             .arg(Count(outcome.m_rebuilt), Count(outcome.m_kept));
        // An unasked update gives just the number of unreadable catalogs here; an asked one names
        // them in the message below.
        if (!m_bIndexAsked && !outcome.m_problems.empty())
            status += QStringLiteral("、読めなかったカタログ %1 個").arg(Count(int64_t(outcome.m_problems.size())));
        m_pStatus->setText(status);
        if (m_bIndexAsked && !outcome.m_problems.empty()) {
            std::u16string text = u"次のカタログは読めなかったため、索引に入っていません:";
            for (const CLibraryProblem& problem : outcome.m_problems) {
                // The catalog may have left the list while the job ran; its message is then shown
                // without a label.
                const int row = m_pModel->RowOf(problem.m_catalogId);
                const CLibraryCatalog* c = m_pModel->CatalogAt(row);
                text += u"\n" + (c ? c->m_strLabel + u": " : std::u16string()) + problem.m_strMessage;
            }
            ShowError(text);
        }
    }
    emit IndexUpdateFinished();
    // If the list went from revision 7 to 8 during the update, Reload could not start another one.
    // With the job ended, 8 differs from the checked 7 and the index is looked at again.
    UpdateIndexIfStale();  // the list may have changed meanwhile
}
