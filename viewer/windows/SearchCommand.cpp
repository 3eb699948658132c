#include "SearchCommand.h"

#include "FindDlg.h"
#include "FindStatusDlg.h"
#include "QuorrinDoc.h"
#include "RomajiQuery.h"
#include "ViewerPrompts.h"

#include <system_error>

CSearchCommand::CSearchCommand(CQuorrinDoc& doc, IViewerPrompts& prompts, CHooks hooks,
                               const CViewerWindowsTestOptions& testOptions)
    : m_doc(doc), m_prompts(prompts), m_hooks(std::move(hooks)), m_testOptions(testOptions)
{
    m_pFindStatusDlg = std::make_unique<CFindStatusDlg>(
        [this] { return ReadCounter(m_doc.GetSearchProgress().m_found); },
        [this] {
            m_bCancelRequested = true;  // remembered for a walk that has not started yet
            m_doc.CancelSearch();
        },
        [this] { m_hooks.m_postCommand(ID_SEARCH_RUN); }, m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr);
}

CSearchCommand::~CSearchCommand() { Stop(); }

void CSearchCommand::OnFind()
{
    if (m_doc.GetState() != CQuorrinDoc::State::ready) {
        m_prompts.Beep(IViewerPrompts::BeepKind::BEEP_WARNING);
        return;
    }
    m_pFindDlg = std::make_unique<CFindDlg>(m_prompts, m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr);
    m_pFindDlg->m_romajiDictionary = [this] {
        if (!m_pRomaji)
            m_pRomaji = std::make_unique<CRomajiDictionary>();
        return m_pRomaji.get();
    };
    const int answer = m_testOptions.m_runFindDlg ? m_testOptions.m_runFindDlg(*m_pFindDlg) : m_pFindDlg->exec();
    if (answer != QDialog::Accepted) {
        m_pFindDlg.reset();
        return;
    }
    if (!m_pFindDlg->m_strNotice.empty() && !m_bNoticeShown) {
        m_bNoticeShown = true;  // said once: the search goes on as it can
        m_prompts.MessageBox(m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr, QStringLiteral("Quorrin"),
                             QString::fromStdU16String(m_pFindDlg->m_strNotice),
                             IViewerPrompts::Icon::ICON_INFORMATION);
    }
    if (!m_doc.BeginSearch()) {  // a load began while the options were asked for
        m_pFindDlg.reset();
        m_prompts.Beep(IViewerPrompts::BeepKind::BEEP_WARNING);
        return;
    }
    m_bCancelRequested = false;
    // Owned by this object; the main window only keeps it in front.
    if (!m_pFindStatusDlg->parentWidget() && m_hooks.m_mainWindow && m_hooks.m_mainWindow())
        m_pFindStatusDlg->setParent(m_hooks.m_mainWindow(), Qt::Dialog);
    if (m_hooks.m_setBusy)
        m_hooks.m_setBusy(true);
    m_pFindStatusDlg->OnInitDialog();
}

void CSearchCommand::OnSearchRun()
{
    if (!IsSearching() || !m_pFindDlg || m_doc.IsSearchRunning())
        return;
    m_doc.m_nStatusMessageId = IDS_STATUS_SEARCHING;
    m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
    if (m_hooks.m_searchStarting)
        m_hooks.m_searchStarting();
    // The walk is the document's search job: it reads the tree and builds a hit list of its
    // own, which the document takes in FinishSearch; the dialog reads only its counter.
    try {
        auto finished = [this] {
            QMetaObject::invokeMethod(this, &CSearchCommand::FinishSearch, Qt::QueuedConnection);
        };
        if (m_pFindDlg->m_pattern)
            m_doc.StartSearch(*m_pFindDlg->m_pattern, m_pFindDlg->m_nSearchType, m_pFindDlg->m_nSearchScope,
                              std::move(finished), m_pFindDlg->m_filter, m_bCancelRequested);
        else
            m_doc.StartSearch(m_pFindDlg->m_strSearchText, m_pFindDlg->m_nSearchType, m_pFindDlg->m_nSearchScope,
                              std::move(finished), m_pFindDlg->m_filter, m_bCancelRequested);
    } catch (const std::system_error&) {
        // No thread, no walk: the search ends as if cancelled before it began, and says so.
        Stop();
        m_doc.m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
        m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
        m_prompts.MessageBox(m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr, QStringLiteral("Quorrin"),
                             QStringLiteral("検索を開始できませんでした。"), IViewerPrompts::Icon::ICON_ERROR);
    }
}

void CSearchCommand::FinishSearch()
{
    if (!IsSearching() || !m_doc.IsSearchRunning())
        return;
    m_doc.FinishSearch();
    m_pFindDlg.reset();
    // ID_SEARCH_SHOWING is shown before the views fill, ID_SEARCH_CLOSE after.
    m_pFindStatusDlg->OnSearchShowing();
    if (m_hooks.m_setBusy)
        m_hooks.m_setBusy(false);
    m_doc.UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
    QMetaObject::invokeMethod(m_pFindStatusDlg.get(), &CFindStatusDlg::OnSearchClose, Qt::QueuedConnection);
    m_doc.m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
    m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
    // A walk that ended on a name it could not test shows no list (it is cut), and says why.
    if (const std::u16string& failure = m_doc.m_searchResults.Failure(); !failure.empty())
        m_prompts.MessageBox(m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr, QStringLiteral("Quorrin"),
                             QString::fromStdU16String(failure), IViewerPrompts::Icon::ICON_ERROR);
    emit SearchFinished();
}

void CSearchCommand::Stop()
{
    if (IsSearching()) {
        m_doc.StopSearch();  // cancels a running walk and waits for it
        m_pFindDlg.reset();
        if (m_hooks.m_setBusy)
            m_hooks.m_setBusy(false);
    }
    m_pFindStatusDlg->OnSearchClose();
}
