/*
 * Searches the chosen catalogs one after another in a background job and lists the hits as each
 * catalog ends. OnSearch checks the input and fills the queue, StartNext starts the job for
 * catalog m_nNext, and the job's end is posted to OnFinished, which appends the hits and calls
 * StartNext again. When the queue is used up, or the search was cancelled or reached its limit,
 * StartNext calls EndSearch, which writes the summary. Stop instead drops the running job's
 * result. m_bSearching spans the whole chain, and m_nSerial lets OnFinished recognise a hand-over
 * that has become stale.
 */
#include "LibrarySearchPanel.h"

#include "CommandIds.h"
#include "DialogUnits.h"
#include "FindDlg.h"
#include "FindFilterPanel.h"
#include "LibraryHost.h"
#include "LibrarySearchModel.h"
#include "MatchOptionBoxes.h"
#include "NameMatcher.h"
#include "RomajiQuery.h"
#include "ViewerPrompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <system_error>

namespace {
const QString SECTION = QStringLiteral("Library find");

QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// The result list opens the current hit on Enter, as a double click does.
class CResultTable : public QTableView {
public:
    using QTableView::QTableView;
    // While this is unset, Enter gets the table's usual handling.
    std::function<void()> m_onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onEnter) {
            m_onEnter();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};
}  // namespace

CLibrarySearchPanel::CLibrarySearchPanel(ILibraryHost& host, IViewerPrompts& prompts, CatalogSource catalogs,
                                         std::string libraryFolder, QWidget* parent)
    : QWidget(parent), m_host(host), m_prompts(prompts), m_catalogs(std::move(catalogs)),
      m_strLibraryFolder(std::move(libraryFolder))
{
    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QStringLiteral("LibrarySearchText"));
    m_pText->setPlaceholderText(QStringLiteral("検索する名前 (* と ? が使えます)"));
    m_pMatch = std::make_unique<CMatchOptionBoxes>(this, CFindDlg::IDC_MATCH_IGNORE_CASE);
    // The stored choices are loaded before the toggled signals are connected further down, so
    // loading does not write them straight back.
    m_pMatch->Load(SECTION);
    m_pFilterToggle = new QPushButton(this);
    m_pFilterToggle->setObjectName(QString::number(CFindFilterPanel::IDC_FILTER_TOGGLE));
    m_pFilterToggle->setCheckable(true);
    m_pFilterToggle->setToolTip(
        QStringLiteral("サイズ・更新日・属性・拡張子で絞り込みます。閉じている間は使われません。"));
    const CDialogUnits du(font());
    m_pFilterPanel = new CFindFilterPanel(du, 0, this);
    // The size is given in dialog units and converted with this widget's font.
    m_pFilterPanel->setFixedSize(du.Size(243, CFindFilterPanel::HEIGHT));
    m_pSelectedOnly = new QCheckBox(QStringLiteral("選択したカタログだけ"), this);
    m_pSelectedOnly->setObjectName(QStringLiteral("LibrarySelectedOnly"));
    m_pSearch = new QPushButton(QStringLiteral("検索"), this);
    m_pSearch->setObjectName(QStringLiteral("LibrarySearch"));
    m_pCancel = new QPushButton(QStringLiteral("中止"), this);
    m_pCancel->setObjectName(QStringLiteral("LibrarySearchCancel"));
    m_pOpen = new QPushButton(QStringLiteral("開く"), this);
    m_pOpen->setObjectName(QStringLiteral("LibraryOpenHit"));
    auto* results = new CResultTable(this);
    m_pResults = results;
    m_pResults->setObjectName(QStringLiteral("LibraryResults"));
    m_pModel = new CLibrarySearchModel(this);
    m_pResults->setModel(m_pModel);
    m_pResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pResults->verticalHeader()->hide();
    m_pResults->verticalHeader()->setDefaultSectionSize(m_pResults->fontMetrics().height() + 4);
    m_pResults->horizontalHeader()->setSectionResizeMode(CLibrarySearchModel::COL_PATH, QHeaderView::Stretch);
    m_pResults->setWordWrap(false);
    m_pResults->setTextElideMode(Qt::ElideMiddle);  // a hit's file name stays in sight
    // The search's order until a header is clicked.
    m_pResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator. The indicator therefore has to be
    // cleared first; the model ignores the resulting column -1.
    m_pResults->setSortingEnabled(true);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("LibrarySearchStatus"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("検索:"), this));
    row->addWidget(m_pText, 1);
    row->addWidget(m_pSelectedOnly);
    row->addWidget(m_pSearch);
    row->addWidget(m_pCancel);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("一致の条件:"), this));
    for (QCheckBox* box : m_pMatch->Boxes())
        options->addWidget(box);
    options->addStretch(1);
    options->addWidget(m_pFilterToggle);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pStatus, 1);
    bottom->addWidget(m_pOpen);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addLayout(options);
    layout->addWidget(m_pFilterPanel);
    layout->addWidget(m_pResults, 1);
    layout->addLayout(bottom);

    connect(m_pSearch, &QPushButton::clicked, this, &CLibrarySearchPanel::OnSearch);
    connect(m_pText, &QLineEdit::returnPressed, this, &CLibrarySearchPanel::OnSearch);
    connect(m_pCancel, &QPushButton::clicked, this, &CLibrarySearchPanel::OnCancel);
    connect(m_pFilterToggle, &QPushButton::toggled, this, &CLibrarySearchPanel::ShowFilters);
    // One toggle stores the whole set of boxes, not just the one that changed.
    for (QCheckBox* box : m_pMatch->Boxes())
        connect(box, &QCheckBox::toggled, this, [this] { m_pMatch->Store(SECTION); });
    connect(m_pResults, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OnOpenHit(index.row()); });
    // With no current row this passes -1, for which OnOpenHit does nothing.
    results->m_onEnter = [this] { OnOpenHit(m_pResults->currentIndex().row()); };
    connect(m_pOpen, &QPushButton::clicked, this, [this] { OnOpenHit(m_pResults->currentIndex().row()); });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(m_pResults->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { EnableControls(); });
    // A reset clears the current row without a currentChanged signal; without this connection 開く
    // would stay enabled over an empty list.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { EnableControls(); });
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &CLibrarySearchPanel::OnTimer);
    ShowFilters(false);
    EnableControls();
}

// Stopping here, before any member is destroyed, keeps the romaji dictionary alive until the
// worker has ended and the controls alive for EnableControls.
CLibrarySearchPanel::~CLibrarySearchPanel() { Stop(); }

void CLibrarySearchPanel::ShowFilters(bool show)
{
    // The button's toggled signal leads back here, but setChecked emits it only on a change, so
    // the second pass ends the recursion. A call from code and a click thus give the same state.
    m_pFilterToggle->setChecked(show);
    m_pFilterToggle->setText(show ? QStringLiteral("<< 詳細") : QStringLiteral("詳細 >>"));
    m_pFilterPanel->setVisible(show);
}

// Derives each control's state afresh from m_bSearching, m_bCancelled and the current row, so it
// has to be called after a change to one of them.
void CLibrarySearchPanel::EnableControls()
{
    const bool running = IsSearchRunning();
    m_pSearch->setEnabled(!running);
    // One press is enough: the button goes off while the search is still winding down.
    m_pCancel->setEnabled(running && !m_bCancelled);
    m_pText->setEnabled(!running);
    m_pSelectedOnly->setEnabled(!running);
    for (QCheckBox* box : m_pMatch->Boxes())
        box->setEnabled(!running);
    m_pFilterToggle->setEnabled(!running);
    m_pFilterPanel->setEnabled(!running);
    // This does not depend on a running search, so hits of finished catalogs can be opened while
    // later ones are searched.
    m_pOpen->setEnabled(m_pModel->HitAt(m_pResults->currentIndex().row()) != nullptr);
}

void CLibrarySearchPanel::OnSearch()
{
    if (IsSearchRunning())
        return;
    const QString text = m_pText->text();
    CSearchFilter filter;
    if (m_pFilterToggle->isChecked()) {
        const CFilterParse parse = m_pFilterPanel->Parse();
        if (!parse.Ok()) {
            m_prompts.MessageBox(this, Text(APP_TITLE), Text(FilterErrorMessage(parse)),
                                 IViewerPrompts::Icon::ICON_EXCLAMATION);
            return;
        }
        filter = parse.m_filter;
    }
    if (text.isEmpty() && filter.IsEmpty()) {
        m_prompts.MessageBox(this, Text(APP_TITLE), QStringLiteral("検索する名前を入力してください"),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    const CMatchOptions options = m_pMatch->Options();
    // Once made, the dictionary is kept for later searches. Jobs reach it through a plain pointer
    // in their request, so it must not be replaced while one runs.
    if (options.m_bRomaji && !m_pRomaji)
        m_pRomaji = std::make_unique<CRomajiDictionary>();
    // Made here only to be refused before any catalog is read; each job makes its own.
    const CPreparedPattern prepared =
        PrepareSearchPattern(text.toStdU16String(), options, options.m_bRomaji ? m_pRomaji.get() : nullptr);
    if (!prepared.m_pattern) {
        m_prompts.MessageBox(this, Text(APP_TITLE), Text(prepared.m_strError), IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    // The list is taken once, here; a selection changed during the search has no effect on it.
    std::vector<CLibraryCatalog> catalogs = m_catalogs(m_pSelectedOnly->isChecked());
    if (catalogs.empty()) {
        m_prompts.MessageBox(this, Text(APP_TITLE),
                             m_pSelectedOnly->isChecked() ? QStringLiteral("検索するカタログを選んでください")
                                                          : QStringLiteral("ライブラリにカタログがありません"),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    // Starting from a default request keeps settings of the previous search out of this one.
    m_request = CLibrarySearchRequest();
    m_request.m_strText = text.toStdU16String();
    m_request.m_options = options;
    m_request.m_filter = filter;
    m_request.m_pRomaji = options.m_bRomaji ? m_pRomaji.get() : nullptr;
    m_request.m_strLibraryFolder = m_strLibraryFolder;
    // The model copies the catalogs to look up labels and paths, so this has to come before the
    // list is moved into the queue.
    m_pModel->Reset({}, catalogs);
    m_queue = std::move(catalogs);
    m_nNext = 0;
    m_problems.clear();
    m_bCancelled = false;
    m_bCapped = false;
    // The search state is complete before EnableControls and StartNext run, as both read it.
    m_bSearching = true;
    m_pStatus->setText(QStringLiteral("検索しています..."));
    m_pStatus->setToolTip(QString());
    m_strNotice = prepared.m_strNotice;
    m_timer.start();
    EnableControls();
    StartNext();
}

void CLibrarySearchPanel::StartNext()
{
    // The chain ends here in each case, also when a cancel came while the previous job was handing
    // over or when the limit left catalogs unsearched.
    if (m_bCancelled || m_bCapped || m_nNext >= m_queue.size()) {
        EndSearch();
        return;
    }
    // The limit covers the whole search: with 199990 rows shown, this job may add 10. No job
    // exceeds its share, so the subtraction cannot wrap. At exactly the limit the share is 0, and
    // the next hit, if there is one, marks the search as capped.
    const size_t allowed = MAX_SHOWN_HITS - size_t(m_pModel->rowCount());
    // Each job gets its own number, which its completion call carries back to OnFinished.
    const unsigned serial = ++m_nSerial;
    try {
        m_job.Start(
            [request = m_request, catalog = m_queue[m_nNext], allowed](const std::atomic<bool>& cancel,
                                                                       CProgressCounters& progress) {
                CResult result;
                result.m_outcome = SearchLibrary(
                    {catalog}, request,
                    [&result, allowed](const CLibraryCatalog&, const CLibraryHit& hit) {
                        // The test comes before the hit is stored: with a share of 10, the
                        // eleventh hit is dropped and sets the flag. A catalog with exactly 10
                        // hits is therefore not reported as cut short.
                        if (result.m_hits.size() >= allowed) {
                            result.m_bCapped = true;
                            return false;
                        }
                        result.m_hits.push_back(hit);
                        return true;
                    },
                    cancel, progress);
                return result;
            },
            [this, serial] {
                // The queued call makes OnFinished run on the panel's own thread, whichever thread
                // reports the end. With the panel as context, Qt discards the call if the panel is
                // gone by then.
                QMetaObject::invokeMethod(
                    this, [this, serial] { OnFinished(serial); }, Qt::QueuedConnection);
            });
    } catch (const std::system_error& e) {
        m_prompts.MessageBox(this, Text(APP_TITLE), QString::fromLocal8Bit(e.what()), IViewerPrompts::Icon::ICON_ERROR);
        // A job that could not be started ends the search like a cancel: hits of earlier catalogs
        // stay, and the summary begins with 中止しました。
        m_bCancelled = true;
        EndSearch();
    }
}

void CLibrarySearchPanel::OnCancel()
{
    if (!m_bSearching)
        return;
    // Cancelling the job ends only the current catalog; the flag keeps StartNext from going on to
    // the next. The search still counts as running until the job's result has arrived and been
    // shown.
    m_bCancelled = true;
    m_job.Cancel();
    EnableControls();
}

void CLibrarySearchPanel::Stop()
{
    m_timer.stop();
    // With no search running there is nothing to stop, so a repeated call, such as the
    // destructor's after an earlier one, does no harm.
    if (!m_bSearching)
        return;
    m_job.Stop();
    ++m_nSerial;  // the stopped job's queued hand-over finds a newer serial and does nothing
    // No summary is written and SearchFinished is not emitted on this path, unlike in EndSearch.
    m_bSearching = false;
    EnableControls();
}

void CLibrarySearchPanel::OnTimer()
{
    if (!m_bSearching)
        return;
    // Finished catalogs count by their rows and the running one by its live counter: 120 rows and
    // a counter of 30 show 150.
    const int64_t found = m_pModel->rowCount() + (m_job.IsRunning() ? ReadCounter(m_job.Progress().m_found) : 0);
    m_pStatus->setText(QStringLiteral("検索しています... %1 件 (カタログ %2 / %3)")
                           .arg(QLocale().toString(qlonglong(found)))
                           .arg(m_nNext + 1)
                           .arg(m_queue.size()));
}

void CLibrarySearchPanel::OnFinished(unsigned serial)
{
    // A call posted before Stop or before a newer job carries an old number and is dropped.
    // IsRunning is expected to hold until TakeResult, even though the work itself is done.
    if (serial != m_nSerial || !m_job.IsRunning())
        return;
    CResult result = m_job.TakeResult();
    // Column widths and the current row are set only when the first hits arrive, so later catalogs
    // do not move the user's selection. The path column is left out because it stretches.
    const bool wasEmpty = m_pModel->rowCount() == 0;
    m_pModel->Append(std::move(result.m_hits));
    if (wasEmpty && m_pModel->rowCount() > 0) {
        for (const int column :
             {CLibrarySearchModel::COL_LABEL, CLibrarySearchModel::COL_SIZE, CLibrarySearchModel::COL_DATE})
            m_pResults->resizeColumnToContents(column);
        m_pResults->setCurrentIndex(m_pModel->index(0, 0));
    }
    m_problems.insert(m_problems.end(), result.m_outcome.m_problems.begin(), result.m_outcome.m_problems.end());
    m_bCapped = m_bCapped || result.m_bCapped;
    // The index moves on before StartNext, which would otherwise search the same catalog again.
    ++m_nNext;
    StartNext();
}

void CLibrarySearchPanel::EndSearch()
{
    m_timer.stop();
    // The flag is cleared before the signal, so a slot connected to SearchFinished can start a new
    // search.
    m_bSearching = false;
    QString summary = SummaryText();
    if (m_bCancelled)
        summary = QStringLiteral("中止しました。") + summary;
    m_pStatus->setText(summary);
    // The summary can run to several lines, so the tooltip repeats it in full.
    m_pStatus->setToolTip(summary);
    EnableControls();
    emit SearchFinished();
}

QString CLibrarySearchPanel::SummaryText() const
{
    QString text = QStringLiteral("%1 件見つかりました").arg(QLocale().toString(qlonglong(m_pModel->rowCount())));
    // At the limit this sentence replaces the plain count, since the true number of hits is not
    // known.
    if (m_bCapped)
        text = QStringLiteral("見つかったものが多いため、最初の %1 件だけ表示しています")
                   .arg(QLocale().toString(qlonglong(MAX_SHOWN_HITS)));
    if (!m_strNotice.empty())
        text += QStringLiteral("\n") + Text(m_strNotice);
    // A catalog that could not be read is said by name; its hits are missing from the list.
    for (const CLibraryProblem& problem : m_problems) {
        QString label;
        // The label comes from the queue, which outlasts the search, so it is the one the catalog
        // had when the search began. An id not found there leaves it empty.
        for (const CLibraryCatalog& c : m_queue)
            if (c.m_id == problem.m_catalogId)
                label = QString::fromStdU16String(c.m_strLabel);
        text += QStringLiteral("\n読めなかったカタログ %1: %2").arg(label, Text(problem.m_strMessage));
    }
    return text;
}

void CLibrarySearchPanel::OnOpenHit(int row)
{
    const CLibraryHit* hit = m_pModel->HitAt(row);
    const CLibraryCatalog* catalog = m_pModel->CatalogAt(row);
    // Both are null for a row that does not exist, including -1 for no current row.
    if (!hit || !catalog)
        return;
    // The host gets the stored path, not the displayed one, in which characters that are not text
    // have been replaced.
    m_host.OpenLibraryHit(catalog->m_strPath, hit->m_strPath);
}
