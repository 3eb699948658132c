/*
 * Builds the duplicates search window and leads a search from its options to the list. StartSearch
 * reads the options, has Catalogs gather what the chosen scope covers and hands both to m_pRun,
 * which reports back through OnDone or OnEnded. OnDone gives the result to the model first, and
 * the summary, the problem text and the column widths are then read from the model. Which buttons
 * can be used is worked out afresh by EnableControls, which has to be called after each change of
 * the run or the list.
 */
#include "DuplicatesWindow.h"

#include "CommandIds.h"
#include "DuplicateScope.h"
#include "DuplicatesModel.h"
#include "LibraryHost.h"
#include "QuorrinProduct.h"
#include "ViewerPrompts.h"
#include "ViewerProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The profile section that holds the window's size and its options.
const QString SECTION = QStringLiteral("Duplicates");

QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// The rules in the order of the choice's entries.
constexpr MatchRules RULES[] = {MatchRules::usual, MatchRules::content, MatchRules::nameSize, MatchRules::size};
}  // namespace

CDuplicatesWindow::CDuplicatesWindow(ILibraryHost& host, IViewerPrompts& prompts, CSources sources, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host), m_prompts(prompts), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("DuplicatesWindow"));
    setWindowTitle(QStringLiteral("重複ファイル - ") + Text(APP_TITLE));
    setWindowIcon(QuorrinProduct::AppIcon());

    // Sharing one QButtonGroup makes the three choices exclude each other, so SetScope only has to
    // check the wanted one.
    m_pScopeLibrary = new QRadioButton(QStringLiteral("ライブラリ全体(&L)"), this);
    m_pScopeSelected = new QRadioButton(QStringLiteral("選択したカタログ(&E)"), this);
    m_pScopeOpen = new QRadioButton(QStringLiteral("開いているカタログ(&O)"), this);
    m_pScopeSelected->setToolTip(QStringLiteral("ライブラリのウィンドウで選択しているカタログ"));
    auto* scopes = new QButtonGroup(this);
    for (QRadioButton* r : {m_pScopeLibrary, m_pScopeSelected, m_pScopeOpen})
        scopes->addButton(r);
    m_pScopeLibrary->setObjectName(QStringLiteral("DuplicatesScopeLibrary"));
    m_pScopeSelected->setObjectName(QStringLiteral("DuplicatesScopeSelected"));
    m_pScopeOpen->setObjectName(QStringLiteral("DuplicatesScopeOpen"));
    m_pScopeLibrary->setChecked(true);

    m_pMinSize = new QLineEdit(this);
    m_pMinSize->setObjectName(QStringLiteral("DuplicatesMinSize"));
    m_pMinSize->setPlaceholderText(QStringLiteral("1"));
    m_pMinSize->setToolTip(
        QStringLiteral("このサイズより小さいファイルは調べません (4096、100k、10M など)。0 で空のファイルも調べます"));
    m_pMinSize->setMaximumWidth(fontMetrics().averageCharWidth() * 14);
    m_pRules = new QComboBox(this);
    m_pRules->setObjectName(QStringLiteral("DuplicatesRules"));
    // The entries must stay in the order of RULES: the index picks the rule there, and the same
    // index is what the profile keeps, so a new order would also change the meaning of saved
    // settings.
    m_pRules->addItems({QStringLiteral("通常"), QStringLiteral("内容のみ"), QStringLiteral("名前とサイズ"),
                        QStringLiteral("サイズのみ")});
    m_pRules->setToolTip(
        QStringLiteral("通常: ハッシュのあるファイルは内容で (確実)、ないものは名前・サイズ・日時で (推定)\n"
                       "内容のみ: ハッシュのあるファイルだけ\n名前とサイズ: ハッシュを見ずに名前・サイズ・日時で\n"
                       "サイズのみ: サイズが同じもの (候補)"));
    m_pAnyTime = new QCheckBox(QStringLiteral("日時を無視(&T)"), this);
    m_pAnyTime->setObjectName(QStringLiteral("DuplicatesAnyTime"));
    m_pAcross = new QCheckBox(QStringLiteral("複数のカタログにまたがるものだけ(&A)"), this);
    m_pAcross->setObjectName(QStringLiteral("DuplicatesAcross"));
    m_pSearch = MakeButton(this, QStringLiteral("検索(&S)"), "DuplicatesSearch");
    m_pSearch->setDefault(true);
    m_pCancel = MakeButton(this, QStringLiteral("中止"), "DuplicatesCancel");
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("DuplicatesProgress"));
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("DuplicatesStatus"));
    // The run is given references to the status label, the bar and the cancel button, so these
    // have to exist before it. It ends in one of the two callbacks: a complete result goes to
    // OnDone, the rest to OnEnded.
    m_pRun = std::make_unique<CQuestionRun<CDuplicateResult>>(
        *m_pStatus, *m_pProgress, *m_pCancel,
        [this](CDuplicateResult result, std::vector<CKeyCatalog> catalogs) {
            OnDone(std::move(result), std::move(catalogs));
        },
        [this](const QString& failure) { OnEnded(failure); });

    // The model has to be in the view before sorting is switched on, because that and sortByColumn
    // pass the order on to the model. It is still empty then, but it remembers the column, and the
    // first result comes up with the most bytes to free on top.
    m_pModel = new CDuplicatesModel(this);
    m_pList = new QTreeView(this);
    m_pList->setObjectName(QStringLiteral("DuplicatesList"));
    m_pList->setModel(m_pModel);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setTextElideMode(Qt::ElideMiddle);  // a path keeps its file name in sight
    m_pList->setSortingEnabled(true);
    m_pList->sortByColumn(CDuplicatesModel::COL_FREE, Qt::DescendingOrder);
    m_pList->header()->setSortIndicatorShown(true);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(CDuplicatesModel::COL_PATH, QHeaderView::Stretch);
    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("DuplicatesSummary"));
    m_pProblems = new QLabel(this);
    m_pProblems->setObjectName(QStringLiteral("DuplicatesProblems"));
    m_pProblems->setWordWrap(true);
    // Plain text keeps QLabel from taking something in the problem lines for markup.
    m_pProblems->setTextFormat(Qt::PlainText);
    // Hidden until a result has problems to name; a hidden label takes no room in the layout.
    m_pProblems->hide();

    m_pExportAnsi = MakeButton(this, QStringLiteral("ファイル出力(ANSI)..."), "DuplicatesExportAnsi");
    m_pExportUtf16 = MakeButton(this, QStringLiteral("ファイル出力(UTF-16 LE)..."), "DuplicatesExportUtf16");
    auto* close = MakeButton(this, QStringLiteral("閉じる"), "DuplicatesClose");

    auto* options = new QGridLayout;
    options->addWidget(new QLabel(QStringLiteral("対象:"), this), 0, 0);
    auto* scopeRow = new QHBoxLayout;
    for (QRadioButton* r : {m_pScopeLibrary, m_pScopeSelected, m_pScopeOpen})
        scopeRow->addWidget(r);
    scopeRow->addStretch();
    options->addLayout(scopeRow, 0, 1);
    options->addWidget(new QLabel(QStringLiteral("条件:"), this), 1, 0);
    auto* ruleRow = new QHBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("最小サイズ(&M):"), this);
    sizeLabel->setBuddy(m_pMinSize);
    auto* rulesLabel = new QLabel(QStringLiteral("比べ方(&R):"), this);
    rulesLabel->setBuddy(m_pRules);
    // The two labels carry the shortcuts of the fields they are buddies of, so each goes directly
    // before its field.
    for (QWidget* w :
         std::initializer_list<QWidget*>{sizeLabel, m_pMinSize, rulesLabel, m_pRules, m_pAnyTime, m_pAcross})
        ruleRow->addWidget(w);
    ruleRow->addStretch();
    options->addLayout(ruleRow, 1, 1);
    options->setColumnStretch(1, 1);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_pSearch);
    runRow->addWidget(m_pCancel);
    runRow->addWidget(m_pProgress, 1);
    runRow->addWidget(m_pStatus, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSummary, 1);
    buttons->addWidget(m_pExportAnsi);
    buttons->addWidget(m_pExportUtf16);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addLayout(runRow);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pProblems);
    layout->addLayout(buttons);

    connect(m_pSearch, &QPushButton::clicked, this, [this] { StartSearch(); });
    // Enter in the size field gets here even while the search button is disabled, so StartSearch
    // itself turns down a second search.
    connect(m_pMinSize, &QLineEdit::returnPressed, this, [this] { StartSearch(); });
    connect(m_pCancel, &QPushButton::clicked, this, &CDuplicatesWindow::CancelSearch);
    connect(m_pList, &QTreeView::doubleClicked, this, &CDuplicatesWindow::OpenMember);
    connect(m_pExportAnsi, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::ansi); });
    connect(m_pExportUtf16, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::utf16le); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Last, since the settings go into the controls made above, and EnableControls asks both the
    // run and the model.
    RestoreSettings();
    EnableControls();
}

CDuplicatesWindow::~CDuplicatesWindow()
{
    // Stopped while the label, the bar and the button it refers to still exist: as children of the
    // window they are deleted only in the base class's destructor, after this body.
    m_pRun->Stop();
    m_pList->setModel(nullptr);  // the view lets go of the model before the model goes
}

void CDuplicatesWindow::closeEvent(QCloseEvent* event)
{
    // A search stopped half-way shows nothing: its result would be incomplete.
    m_pRun->Stop();
    // The run is over now, so the search button is usable again if the window is shown once more.
    EnableControls();
    SaveSettings();
    QWidget::closeEvent(event);
}

// Puts the saved options into the controls. A missing entry gives an empty minimum size, the first
// rule, both boxes unchecked and the whole library. The size text is not checked here; StartSearch
// does that.
void CDuplicatesWindow::RestoreSettings()
{
    const QFontMetrics fm(font());
    // The size is counted in characters and lines so that it follows the font: with an average
    // width of 7 and a height of 16 pixels it is 980 x 544.
    RestoreWindowSize(*this, SECTION, QSize(fm.averageCharWidth() * 140, fm.height() * 34));
    m_pMinSize->setText(CViewerProfile::GetString(SECTION, QStringLiteral("min size")));
    const int rules = CViewerProfile::GetInt(SECTION, QStringLiteral("rules"), 0);
    // An index outside the list, such as -1 or 4, falls back to the first entry; setCurrentIndex
    // would otherwise leave the choice blank.
    m_pRules->setCurrentIndex(rules >= 0 && rules < m_pRules->count() ? rules : 0);
    m_pAnyTime->setChecked(CViewerProfile::GetInt(SECTION, QStringLiteral("any time"), 0) != 0);
    m_pAcross->setChecked(CViewerProfile::GetInt(SECTION, QStringLiteral("across"), 0) != 0);
    // The numbers are those SaveSettings writes from Scope: library 0, selected 1, open 2. A saved
    // 1 therefore comes back as the whole library.
    switch (CViewerProfile::GetInt(SECTION, QStringLiteral("scope"), 0)) {
    case 2:
        m_pScopeOpen->setChecked(true);
        break;
    default:  // the selection is the library window's of the moment: never taken from last time
        m_pScopeLibrary->setChecked(true);
        break;
    }
}

// Called when a search has started and when the window closes. The close also keeps a size text
// that no search has accepted yet.
void CDuplicatesWindow::SaveSettings() const
{
    SaveWindowSize(*this, SECTION);
    CViewerProfile::WriteString(SECTION, QStringLiteral("min size"), m_pMinSize->text());
    CViewerProfile::WriteInt(SECTION, QStringLiteral("rules"), m_pRules->currentIndex());
    CViewerProfile::WriteInt(SECTION, QStringLiteral("any time"), m_pAnyTime->isChecked() ? 1 : 0);
    CViewerProfile::WriteInt(SECTION, QStringLiteral("across"), m_pAcross->isChecked() ? 1 : 0);
    CViewerProfile::WriteInt(SECTION, QStringLiteral("scope"), int(CurrentScope()));
}

void CDuplicatesWindow::SetScope(Scope scope)
{
    switch (scope) {
    case Scope::library:
        m_pScopeLibrary->setChecked(true);
        break;
    case Scope::selected:
        m_pScopeSelected->setChecked(true);
        break;
    case Scope::open:
        m_pScopeOpen->setChecked(true);
        break;
    }
}

// The library is the answer when neither of the other two is checked, so there is always a valid
// scope.
CDuplicatesWindow::Scope CDuplicatesWindow::CurrentScope() const
{
    if (m_pScopeSelected->isChecked())
        return Scope::selected;
    return m_pScopeOpen->isChecked() ? Scope::open : Scope::library;
}

void CDuplicatesWindow::ShowMessage(const QString& text)
{
    m_prompts.MessageBox(this, Text(APP_TITLE), text, IViewerPrompts::Icon::ICON_EXCLAMATION);
}

// Fills catalogs for the scope chosen at this moment. False means there is nothing to search and
// the user has already been told, so the caller adds no message of its own.
bool CDuplicatesWindow::Catalogs(std::vector<CKeyCatalog>& catalogs)
{
    switch (CurrentScope()) {
    case Scope::library: {
        std::u16string error;
        const std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(m_sources.m_strLibraryFolder, error);
        std::vector<CLibraryCatalog> entries;
        if (library)
            entries = library->Catalogs(error);
        // One check covers both steps, as opening the library and listing its catalogs report
        // through the same text. An error stops the search even if some entries were read.
        if (!error.empty()) {
            ShowMessage(QStringLiteral("ライブラリを開けませんでした。\n") + Text(error));
            return false;
        }
        catalogs = KeyCatalogsOf(entries);
        if (catalogs.empty()) {
            ShowMessage(QStringLiteral("ライブラリにカタログがありません。"));
            return false;
        }
        return true;
    }
    case Scope::selected:
        // Asked anew for each search, so the selection is the current one. A source that was not
        // set counts as an empty selection and leads to the same message.
        catalogs = KeyCatalogsOf(m_sources.m_selected ? m_sources.m_selected() : std::vector<CLibraryCatalog>());
        if (catalogs.empty()) {
            ShowMessage(QStringLiteral("ライブラリのウィンドウで、調べるカタログを選択してください。"));
            return false;
        }
        return true;
    case Scope::open: {
        const std::string path = m_sources.m_openCatalog ? m_sources.m_openCatalog() : std::string();
        if (path.empty()) {
            ShowMessage(QStringLiteral("カタログが開かれていません。"));
            return false;
        }
        // Its label in the library when it is there.
        std::u16string error;
        // The library is wanted only for the label here, so a failure to open it is not reported
        // and the search goes on with the open file alone.
        const std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(m_sources.m_strLibraryFolder, error);
        const std::vector<CKeyCatalog> entries =
            library ? KeyCatalogsOf(library->Catalogs(error)) : std::vector<CKeyCatalog>();
        const int same = FindSameCatalog(entries, path);
        // When an entry for the same catalog is found, its label is joined to the path of the open
        // file, not to the entry's path. A negative index means no entry, and OpenCatalogKey makes
        // the key from the path.
        catalogs = {same >= 0 ? CKeyCatalog{path, entries[size_t(same)].m_strLabel} : OpenCatalogKey(path)};
        return true;
    }
    }
    return false;
}

// The checks run from cheap to costly: a running search, the size text, then the catalogs. Each
// failure returns before the run is touched, so the list and the saved settings stay as they were.
bool CDuplicatesWindow::StartSearch()
{
    if (m_pRun->IsRunning())
        return false;
    CDuplicateOptions options;
    if (!ParseMinimumSize(m_pMinSize->text(), options.m_match.m_minSize)) {
        ShowMessage(MinimumSizeError(m_pMinSize->text()));
        // The focus goes to the field so that the text can be corrected at once.
        m_pMinSize->setFocus();
        return false;
    }
    // The index is -1 when no entry is chosen; clamped to 0..3 it becomes 0, the usual rules, and
    // the array is never read outside its bounds.
    options.m_match.m_rules = RULES[std::clamp(m_pRules->currentIndex(), 0, int(std::size(RULES)) - 1)];
    options.m_match.m_bAnyTime = m_pAnyTime->isChecked();
    options.m_bAcross = m_pAcross->isChecked();
    std::vector<CKeyCatalog> catalogs;
    if (!Catalogs(catalogs))
        return false;
    QString failure;
    // The options are captured by value because the job goes on after this function has returned.
    // The job works on its arguments and that copy alone and touches no control, which a worker
    // thread must not do in Qt.
    const bool started = m_pRun->Start(
        std::move(catalogs),
        [options](const std::vector<CKeyCatalog>& asked, const std::atomic<bool>& cancel, CProgressCounters& progress) {
            return FindDuplicates(asked, options, cancel, progress);
        },
        failure);
    if (!started) {
        ShowMessage(failure);
        return false;
    }
    // Saved only once the search has started, so a refused size text is not written from here.
    SaveSettings();
    EnableControls();
    return true;
}

// The search may go on for a moment after the request. EnableControls then greys out the cancel
// button, while the search button waits for the end of the run.
void CDuplicatesWindow::CancelSearch()
{
    m_pRun->Cancel();
    EnableControls();
}

void CDuplicatesWindow::OnEnded(const QString& failure)
{
    // An incomplete result shows nothing; the list as it was before the search stays.
    EnableControls();
    // An empty text is an end without an error to report, so no message appears. SearchFinished is
    // sent in both cases.
    if (!failure.isEmpty())
        ShowMessage(failure);
    emit SearchFinished();
}

void CDuplicatesWindow::OnDone(CDuplicateResult result, std::vector<CKeyCatalog> catalogs)
{
    // The model comes first: the column widths, both texts and the export buttons are all taken
    // from it.
    m_pModel->Reset(std::move(result), std::move(catalogs));
    FitColumns();
    m_pSummary->setText(SummaryText());
    const QString problems = ProblemText();
    m_pProblems->setText(problems);
    // The line disappears again when a later search has no problems.
    m_pProblems->setVisible(!problems.isEmpty());
    EnableControls();
    emit SearchFinished();
}

void CDuplicatesWindow::FitColumns()
{
    // The group rows' columns by their texts; the members' label and date are not measured
    // from rows (they show only once a group is opened): by the labels asked and a date's
    // widest digits.
    for (int column :
         {int(CDuplicatesModel::COL_KIND), int(CDuplicatesModel::COL_SIZE), int(CDuplicatesModel::COL_COUNT),
          int(CDuplicatesModel::COL_FREE), int(CDuplicatesModel::COL_CATALOGS)})
        m_pList->resizeColumnToContents(column);
    const QFontMetrics fm(m_pList->font());
    const int margin = fm.averageCharWidth() * 2;
    // The header's own text is the least width, so the column is readable even when the labels are
    // short or empty.
    int label = fm.horizontalAdvance(m_pModel->headerData(CDuplicatesModel::COL_LABEL, Qt::Horizontal).toString());
    for (const CKeyCatalog& c : m_pModel->Catalogs())
        label = std::max(label, fm.horizontalAdvance(QString::fromStdU16String(c.m_strLabel)));
    // The limit of 30 average characters keeps one long label from taking the path's room. With an
    // average width of 7 the margin is 14: a label of 120 pixels gives 134, one of 250 gives the
    // limit, 210.
    m_pList->setColumnWidth(CDuplicatesModel::COL_LABEL, std::min(label + margin, fm.averageCharWidth() * 30));
    m_pList->setColumnWidth(CDuplicatesModel::COL_DATE,
                            fm.horizontalAdvance(QStringLiteral("8888/88/88 88:88")) + margin);
}

QString CDuplicatesWindow::SummaryText() const
{
    const CDuplicateResult& r = m_pModel->Result();
    // Without groups the catalogs decide: none means that no search has filled the model yet and
    // the text stays empty, while some mean that a search was made and found nothing.
    if (r.m_groups.empty())
        return m_pModel->Catalogs().empty() ? QString() : QStringLiteral("重複ファイルはありません");
    return QStringLiteral("重複 %1 組 %2 ファイル、解放できる容量 %3 バイト")
        .arg(Grouped(r.m_groups.size()), Grouped(r.m_nMembers), Grouped(r.m_nBytesToFree));
}

QString CDuplicatesWindow::ProblemText() const
{
    // Read from the model, so the text belongs to the list on show and not to a search that is
    // still running.
    const QString lines = ProblemLines(m_pModel->Result().m_taken, m_pModel->Catalogs());
    return lines.isEmpty() ? QString() : QStringLiteral("次のカタログは読めなかったため、調べていません:\n") + lines;
}

// Derives the buttons from the present state, so calling it once too often does no harm. Cancel
// works only while a search runs and has not been asked to stop. Export depends on the list alone,
// so the earlier result can still be exported during a new search.
void CDuplicatesWindow::EnableControls()
{
    const bool running = m_pRun->IsRunning();
    m_pSearch->setEnabled(!running);
    m_pCancel->setEnabled(running && !m_pRun->IsCancelRequested());
    const bool any = m_pModel->rowCount() > 0;
    m_pExportAnsi->setEnabled(any);
    m_pExportUtf16->setEnabled(any);
}

void CDuplicatesWindow::OpenMember(const QModelIndex& index)
{
    // A group row gives -1 and nothing is opened; the view's own expanding on a double click is
    // left to it.
    const int64_t member = m_pModel->MemberAt(index);
    if (member < 0)
        return;
    const CDuplicateResult& r = m_pModel->Result();
    const uint32_t catalog = r.MemberCatalog(size_t(member));
    // The host gets the path as the result holds it and not the shown text, in which U+FFFD may
    // stand for parts of a name.
    if (catalog < m_pModel->Catalogs().size())
        m_host.OpenLibraryHit(m_pModel->Catalogs()[catalog].m_strPath, r.MemberPath(size_t(member)));
}

void CDuplicatesWindow::ExportList(ExportEncoding encoding)
{
    // The buttons are disabled for an empty list, but this method is public and can be called
    // without them.
    if (m_pModel->rowCount() == 0)
        return;
    // The lines are produced by the model in the order of its rows, so the file follows the
    // sorting on screen. Groups that are collapsed in the view are written too.
    ExportAnswer(*this, m_prompts, encoding, m_pModel->Catalogs(),
                 [&](const auto& sink) { m_pModel->ForEachExportLine(sink); });
}
