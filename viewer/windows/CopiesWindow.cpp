/*
 * Runs the search for copies of one folder's files and shows the answer. A question enters at Ask,
 * which gathers the library's catalogs, settles which of them is the subject and hands the list to
 * the run; the answer comes back through OnDone, or through OnEnded when there is none, and both
 * emit SearchFinished. The result then lives in the model, and the summary, the problem lines, the
 * export and the double click read it from there. EnableControls derives the button states from
 * the run and the model, so it follows each step that changes either.
 */
#include "CopiesWindow.h"

#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "CopiesModel.h"
#include "DuplicateScope.h"
#include "LibraryHost.h"
#include "NameCodec.h"
#include "QuorrinProduct.h"
#include "Treemap.h"
#include "ViewerPrompts.h"
#include "ViewerProfile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString SECTION = QStringLiteral("Copies");

// Goes through a std::u16string because QString converts from the string type, not from a view.
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// part of whole in whole percent, truncated: "100 %" only when all of it.
QString Percent(uint64_t part, uint64_t whole)
{
    // Worked out in floating point because part * 100 could overflow 64 bits for very large byte
    // counts. An empty whole gives 0 instead of a division by zero.
    const uint64_t percent = whole == 0 ? 0 : uint64_t((long double)part * 100 / (long double)whole);
    // 199 of 200 is 99.5 and shows as 99. The cap covers a part so close to a huge whole that
    // rounding lifts the quotient to 100.
    return QStringLiteral("%1 %").arg(part < whole && percent >= 100 ? 99 : percent);
}

// The folder as the window's title names it: "\" for the whole catalog.
QString FolderText(const std::u16string& path)
{
    std::u16string shown = path.empty() ? u"\\" : path;
    // Works on the local copy, so the path used for the search keeps its exact characters; only
    // the text shown is altered.
    ReplaceLoneSurrogates(shown);
    return QString::fromStdU16String(shown);
}
}  // namespace

// The order matters: the label, bar and button are made before the run that takes references to
// them, and the signals are connected before the saved check box state is restored.
CCopiesWindow::CCopiesWindow(ILibraryHost& host, IViewerPrompts& prompts, std::string libraryFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host), m_prompts(prompts), m_strLibraryFolder(std::move(libraryFolder))
{
    setObjectName(QStringLiteral("CopiesWindow"));
    setWindowTitle(QStringLiteral("コピーを調べる - ") + Text(APP_TITLE));
    setWindowIcon(QuorrinProduct::AppIcon());

    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("CopiesSummary"));
    m_pSummary->setWordWrap(true);
    // Folder names and catalog labels end up in this text; as plain text, one that looks like
    // markup is shown as it is spelled.
    m_pSummary->setTextFormat(Qt::PlainText);
    m_pOnlyUncopied = new QCheckBox(QStringLiteral("コピーのないファイルだけ(&N)"), this);
    m_pOnlyUncopied->setObjectName(QStringLiteral("CopiesOnlyUncopied"));
    m_pCancel = MakeButton(this, QStringLiteral("中止"), "CopiesCancel");
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("CopiesProgress"));
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("CopiesStatus"));
    // Both callbacks use the model and labels created further down, which works because no search
    // can start before Ask is called on the finished window.
    m_pRun = std::make_unique<CQuestionRun<CCopiesResult>>(
        *m_pStatus, *m_pProgress, *m_pCancel,
        [this](CCopiesResult result, std::vector<CKeyCatalog> catalogs) {
            OnDone(std::move(result), std::move(catalogs));
        },
        [this](const QString& failure) { OnEnded(failure); });

    m_pModel = new CCopiesModel(this);
    m_pList = new QTreeView(this);
    m_pList->setObjectName(QStringLiteral("CopiesList"));
    m_pList->setModel(m_pModel);
    m_pList->setRootIsDecorated(false);
    // Lets the view take one row's height for all of them, so a long result needs no measuring row
    // by row.
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    // Cutting in the middle keeps both the start of a path and the file name at its end visible.
    m_pList->setTextElideMode(Qt::ElideMiddle);
    m_pList->header()->setStretchLastSection(true);
    m_pProblems = new QLabel(this);
    m_pProblems->setObjectName(QStringLiteral("CopiesProblems"));
    m_pProblems->setWordWrap(true);
    m_pProblems->setTextFormat(Qt::PlainText);
    m_pProblems->hide();
    m_pExportAnsi = MakeButton(this, QStringLiteral("ファイル出力(ANSI)..."), "CopiesExportAnsi");
    m_pExportUtf16 = MakeButton(this, QStringLiteral("ファイル出力(UTF-16 LE)..."), "CopiesExportUtf16");
    auto* close = MakeButton(this, QStringLiteral("閉じる"), "CopiesClose");

    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_pOnlyUncopied);
    runRow->addWidget(m_pStatus, 1);
    runRow->addWidget(m_pProgress, 1);
    runRow->addWidget(m_pCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pExportAnsi);
    buttons->addWidget(m_pExportUtf16);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSummary);
    layout->addLayout(runRow);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pProblems);
    layout->addLayout(buttons);

    connect(m_pOnlyUncopied, &QCheckBox::toggled, this, [this](bool only) {
        m_pModel->SetOnlyUncopied(only);
        EnableControls();
    });
    connect(m_pCancel, &QPushButton::clicked, this, &CCopiesWindow::CancelSearch);
    connect(m_pList, &QTreeView::doubleClicked, this, &CCopiesWindow::OpenFile);
    connect(m_pExportAnsi, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::ansi); });
    connect(m_pExportUtf16, &QPushButton::clicked, this, [this] { ExportList(ExportEncoding::utf16le); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    const QFontMetrics fm(font());
    // The default is about 140 average characters wide and 34 text lines high, so it follows the
    // font.
    RestoreWindowSize(*this, SECTION, QSize(fm.averageCharWidth() * 140, fm.height() * 34));
    // A saved tick fires toggled, which passes the filter on to the model. An unticked box fires
    // nothing, and needs nothing, as the model starts out showing all files.
    m_pOnlyUncopied->setChecked(CViewerProfile::GetInt(SECTION, QStringLiteral("only uncopied"), 0) != 0);
    EnableControls();
}

CCopiesWindow::~CCopiesWindow()
{
    // Stopped while the model and the controls still exist, since the run's callbacks and its
    // progress display use them.
    m_pRun->Stop();
    // List and model are both children deleted later by the base class; detached here, the view
    // holds no model while that happens.
    m_pList->setModel(nullptr);
}

void CCopiesWindow::closeEvent(QCloseEvent* event)
{
    // Closing a widget by default only hides it, so the search is stopped here and not left to the
    // destructor.
    StopSearch();
    SaveWindowSize(*this, SECTION);
    CViewerProfile::WriteInt(SECTION, QStringLiteral("only uncopied"), m_pOnlyUncopied->isChecked() ? 1 : 0);
    QWidget::closeEvent(event);
}

void CCopiesWindow::StopSearch()
{
    if (!m_pRun->IsRunning())
        return;
    m_pRun->Stop();
    EnableControls();
}

void CCopiesWindow::ShowMessage(const QString& text)
{
    m_prompts.MessageBox(this, Text(APP_TITLE), text, IViewerPrompts::Icon::ICON_EXCLAMATION);
}

// Returns true once the search has started, not when it is done; the answer arrives later through
// OnDone or OnEnded. Each way to false shows a message first.
bool CCopiesWindow::Ask(const std::string& subjectPath, const std::u16string& folderPath)
{
    StopSearch();
    std::u16string error;
    const std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(m_strLibraryFolder, error);
    std::vector<CKeyCatalog> catalogs;
    if (library)
        catalogs = KeyCatalogsOf(library->Catalogs(error));
    // Tests the error text and not the pointer, since opening the library and listing its catalogs
    // both report through it.
    if (!error.empty()) {
        ShowMessage(QStringLiteral("ライブラリを開けませんでした。\n") + Text(error));
        return false;
    }
    // The search names its subject by index into the list. With three entries and no match, the
    // open file is appended and becomes index 3; with a match, the entry is reused, so the same
    // file is not asked twice.
    int subject = FindSameCatalog(catalogs, subjectPath);
    if (subject < 0) {
        catalogs.push_back(OpenCatalogKey(subjectPath));
        subject = int(catalogs.size()) - 1;
    } else {
        catalogs[size_t(subject)].m_strPath = subjectPath;  // the file open now, by the name it was opened by
    }
    m_strSubject = subjectPath;
    m_strFolder = folderPath;
    // Reads the label now, because the list is moved into the run below and can't be used here
    // afterwards.
    setWindowTitle(QStringLiteral("コピーを調べる - %1 %2")
                       .arg(QString::fromStdU16String(catalogs[size_t(subject)].m_strLabel), FolderText(folderPath)));
    CCopiesQuestion question;
    question.m_subject = uint32_t(subject);
    question.m_strPath = folderPath;
    QString failure;
    // The question is captured by value because the search goes on after Ask has returned and its
    // locals are gone.
    const bool started = m_pRun->Start(
        std::move(catalogs),
        [question](const std::vector<CKeyCatalog>& asked, const std::atomic<bool>& cancel,
                   CProgressCounters& progress) { return FindCopies(asked, question, cancel, progress); },
        failure);
    if (!started) {
        ShowMessage(failure);
        return false;
    }
    // A cleared model has no catalogs, for which SummaryText returns an empty text, so the waiting
    // text is set directly.
    m_pModel->Clear();
    m_pSummary->setText(QStringLiteral("%1 のコピーを調べています...").arg(FolderText(folderPath)));
    m_pProblems->hide();
    EnableControls();
    return true;
}

void CCopiesWindow::CancelSearch()
{
    // Only asks the run to end. It may go on running for a while, and EnableControls greys the
    // button meanwhile so that the request is made once.
    m_pRun->Cancel();
    EnableControls();
}

// Ends a search that brought no result: the waiting text goes, and an empty failure means there is
// nothing to tell the user. The controls are refreshed before the message box, which blocks until
// it is answered.
void CCopiesWindow::OnEnded(const QString& failure)
{
    m_pSummary->clear();
    EnableControls();
    if (!failure.isEmpty())
        ShowMessage(failure);
    emit SearchFinished();
}

void CCopiesWindow::OnDone(CCopiesResult result, std::vector<CKeyCatalog> catalogs)
{
    // Comes first: the column widths, the summary and the problem lines below are all read from
    // the model.
    m_pModel->Reset(std::move(result), std::move(catalogs));
    for (int column : {int(CCopiesModel::COL_MARK), int(CCopiesModel::COL_SIZE), int(CCopiesModel::COL_DATE),
                       int(CCopiesModel::COL_COPIES)})
        m_pList->resizeColumnToContents(column);
    // The path column is not fitted to its contents, as one long path could push the others out of
    // view. It gets at least a third of the list: in a list 900 pixels wide, 200 becomes 300 and
    // 400 stays.
    m_pList->setColumnWidth(CCopiesModel::COL_PATH,
                            std::max(m_pList->columnWidth(CCopiesModel::COL_PATH), m_pList->width() / 3));
    m_pSummary->setText(SummaryText());
    const QString problems = ProblemText();
    m_pProblems->setText(problems);
    m_pProblems->setVisible(!problems.isEmpty());
    EnableControls();
    emit SearchFinished();
}

// Builds the text from the model alone, apart from the folder's name, and gives an empty text
// while the model holds no catalogs.
QString CCopiesWindow::SummaryText() const
{
    const CCopiesResult& r = m_pModel->Result();
    const std::vector<CKeyCatalog>& catalogs = m_pModel->Catalogs();
    if (catalogs.empty())
        return {};
    // A problem with the subject itself: nothing else was looked at.
    if (r.m_folders.empty()) {
        if (!r.m_taken.m_problems.empty())
            return QStringLiteral("調べられませんでした。");
        // Tells a folder that exists but holds no files from a path the subject catalog doesn't
        // have.
        return r.m_bFound ? QStringLiteral("調べるファイルがありません")
                          : QStringLiteral("フォルダが見つかりません: %1").arg(FolderText(m_strFolder));
    }
    // The first folder of the result carries the totals of the folder asked about.
    const CCopiesResult::Folder& top = r.m_folders.front();
    QString text = QStringLiteral("%1 ファイル、%2").arg(Grouped(top.m_nFiles), Text(FormatReadableSize(top.m_nBytes)));
    if (top.m_top.empty())  // nothing here is anywhere else: the rest would only repeat it
        return top.m_nFiles == 0 ? text : text + QStringLiteral("、ほかのカタログにコピーはありません");
    QStringList shares;
    // With 750 of 1000 bytes in BACKUP-2 the share reads "75 %". A file may have copies in several
    // catalogs, so the shares can overlap and add up to more than 100.
    for (const auto& [catalog, bytes] : top.m_top)
        shares << QStringLiteral("%1 が %2 に")
                      .arg(Percent(bytes, top.m_nBytes), catalog < catalogs.size()
                                                             ? QString::fromStdU16String(catalogs[catalog].m_strLabel)
                                                             : QString());
    text += QStringLiteral("、そのうち %1もあります").arg(shares.join(QStringLiteral("、")));
    // Counts over the whole result and not the rows shown, so the check box doesn't change the
    // number.
    uint64_t uncopied = 0;
    for (const CCopiesResult::File& file : r.m_files)
        uncopied += file.m_holderCount == 0 ? 1 : 0;
    // Uses the folder's own total of bytes found elsewhere, because adding the overlapping shares
    // would count some files twice.
    text += QStringLiteral("\nどこかにコピーのある容量 %1、コピーのないファイル %2 個")
                .arg(Percent(top.m_nBytesElsewhere, top.m_nBytes), Grouped(uncopied));
    return text;
}

QString CCopiesWindow::ProblemText() const
{
    const QString lines = ProblemLines(m_pModel->Result().m_taken, m_pModel->Catalogs());
    // The heading is added only when there are lines under it; OnDone hides the label on an empty
    // text.
    return lines.isEmpty() ? QString() : QStringLiteral("次のカタログは読めなかったため、調べていません:\n") + lines;
}

void CCopiesWindow::EnableControls()
{
    m_pCancel->setEnabled(m_pRun->IsRunning() && !m_pRun->IsCancelRequested());
    // Counts the rows shown: with the filter on and a copy of every file elsewhere, there is
    // nothing to export and both buttons go grey.
    const bool any = m_pModel->rowCount() > 0;
    m_pExportAnsi->setEnabled(any);
    m_pExportUtf16->setEnabled(any);
}

void CCopiesWindow::OpenFile(const QModelIndex& index)
{
    // FileAt gives null for an index without a file, and then nothing opens. The subject is named
    // by the path given to Ask.
    if (const CCopiesResult::File* file = m_pModel->FileAt(index.row()))
        m_host.OpenLibraryHit(m_strSubject, m_pModel->Result().FilePath(*file));
}

void CCopiesWindow::ExportList(ExportEncoding encoding)
{
    // Checked again although the buttons are greyed, since the method is public and can be called
    // without them.
    if (m_pModel->rowCount() == 0)
        return;
    // The catalogs go along so that their files can be refused as the target. The lines follow the
    // filter, as the model hands out the rows shown.
    ExportAnswer(*this, m_prompts, encoding, m_pModel->Catalogs(),
                 [&](const auto& sink) { m_pModel->ForEachExportLine(sink); });
}
