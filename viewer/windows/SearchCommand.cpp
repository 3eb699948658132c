#include "SearchCommand.h"

#include "FindDlg.h"
#include "FindStatusDlg.h"
#include "QuorrinDoc.h"
#include "ViewerPrompts.h"

#include <system_error>

CSearchCommand::CSearchCommand(CQuorrinDoc& doc, IViewerPrompts& prompts, CHooks hooks)
    : m_doc(doc), m_prompts(prompts), m_hooks(std::move(hooks))
{
    m_runFindDlg = [](CFindDlg& dlg) { return dlg.exec(); };
    m_pFindStatusDlg = std::make_unique<CFindStatusDlg>(
        m_doc.m_searchResults, [this] { m_hooks.m_postCommand(ID_SEARCH_RUN); },
        m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr);
}

CSearchCommand::~CSearchCommand() { Stop(); }

void CSearchCommand::OnFind()
{
    // The loading flag first: while it is set the tree pointer belongs to the load thread.
    if (m_doc.IsLoading() || m_bSearching || !m_doc.m_pRootFolder) {
        m_prompts.Beep(IViewerPrompts::BEEP_WARNING);
        return;
    }
    m_pFindDlg = std::make_unique<CFindDlg>(m_prompts, m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr);
    if (m_runFindDlg(*m_pFindDlg) != QDialog::Accepted) {
        m_pFindDlg.reset();
        return;
    }
    m_bSearching = true;
    // Owned by this object; the main window only keeps it in front.
    if (!m_pFindStatusDlg->parentWidget() && m_hooks.m_mainWindow && m_hooks.m_mainWindow())
        m_pFindStatusDlg->setParent(m_hooks.m_mainWindow(), Qt::Dialog);
    if (m_hooks.m_setBusy)
        m_hooks.m_setBusy(true);
    m_pFindStatusDlg->OnInitDialog();
}

void CSearchCommand::OnSearchRun()
{
    if (!m_bSearching || !m_pFindDlg || m_walk.joinable())
        return;
    m_doc.m_nStatusMessageId = IDS_STATUS_SEARCHING;
    m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
    if (m_hooks.m_searchStarting)
        m_hooks.m_searchStarting();
    // The walk holds the tree and the result list until FinishSearch; it only reads the
    // tree, the count it raises is atomic, and the cancel flag is the dialog's.
    try {
        m_walk = std::thread([this, text = m_pFindDlg->m_strSearchText, type = m_pFindDlg->m_nSearchType,
                              scope = m_pFindDlg->m_nSearchScope] {
            m_doc.RunSearch(text, type, scope, m_pFindStatusDlg->m_bCancel);
            QMetaObject::invokeMethod(this, &CSearchCommand::FinishSearch, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread, no walk: the search ends as if cancelled before it began, and says so.
        Stop();
        m_doc.m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
        m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
        m_prompts.MessageBox(m_hooks.m_mainWindow ? m_hooks.m_mainWindow() : nullptr, QStringLiteral("Quorrin"),
                             QStringLiteral("検索を開始できませんでした。"), IViewerPrompts::ICON_ERROR);
    }
}

void CSearchCommand::FinishSearch()
{
    if (!m_walk.joinable())
        return;
    m_walk.join();
    m_pFindDlg.reset();
    // ID_SEARCH_SHOWING is shown before the views fill, ID_SEARCH_CLOSE after.
    m_pFindStatusDlg->OnSearchShowing();
    m_bSearching = false;
    if (m_hooks.m_setBusy)
        m_hooks.m_setBusy(false);
    m_doc.UpdateAllViews(nullptr, HINT_SEARCH_DONE, nullptr);
    QMetaObject::invokeMethod(m_pFindStatusDlg.get(), &CFindStatusDlg::OnSearchClose, Qt::QueuedConnection);
    m_doc.m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
    m_hooks.m_showStatus(m_doc.m_nStatusMessageId);
    emit SearchFinished();
}

void CSearchCommand::Stop()
{
    if (m_walk.joinable()) {
        m_pFindStatusDlg->m_bCancel.store(true, std::memory_order_relaxed);
        m_walk.join();
    }
    if (m_bSearching) {
        m_bSearching = false;
        m_pFindDlg.reset();
        if (m_hooks.m_setBusy)
            m_hooks.m_setBusy(false);
    }
    m_pFindStatusDlg->OnSearchClose();
}
