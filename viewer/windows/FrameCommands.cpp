/*
 * Binds the frame's command ids to actions on the parts it was given. Export commands do nothing
 * here: Forward passes both the command and the question whether it is enabled to a view, under
 * the view's own id. Jumps and count toggles end in the document, which reaches the views.
 */
#include "FrameCommands.h"

#include "CommandIds.h"
#include "MainMenu.h"
#include "PathNavigation.h"
#include "QuorrinDoc.h"
#include "ViewerPrompts.h"
#include "ViewerStrings.h"

#include <QLineEdit>

#include <utility>

CFrameCommands::CFrameCommands(CParts parts) : m_parts(std::move(parts))
{
    OnCommand(IDC_PATH_JUMP, [this] { OnJump(); });
    Forward(ID_LIST_EXPORT_CLIPBOARD, m_parts.m_listView, ID_LIST_EXPORT_CLIPBOARD);
    // Pairs a main menu id with the tree view's id for the same export, because the view knows
    // only its own ids.
    const struct {
        uint32_t m_nMain;
        uint32_t m_nTree;
    } exports[] = {{ID_MAIN_FILELIST_CLIPBOARD, ID_TREE_FILELIST_CLIPBOARD},
                   {ID_MAIN_FILELIST_ANSI, ID_TREE_FILELIST_ANSI},
                   {ID_MAIN_FILELIST_UTF16, ID_TREE_FILELIST_UTF16},
                   {ID_MAIN_FOLDERLIST_CLIPBOARD, ID_TREE_FOLDERLIST_CLIPBOARD},
                   {ID_MAIN_FOLDERLIST_ANSI, ID_TREE_FOLDERLIST_ANSI},
                   {ID_MAIN_FOLDERLIST_UTF16, ID_TREE_FOLDERLIST_UTF16}};
    for (const auto& e : exports)
        Forward(e.m_nMain, m_parts.m_treeView, e.m_nTree);
    OnCommand(ID_COUNTS_WITH_SUBFOLDERS, [this] { OnToggleCounts(ID_COUNTS_WITH_SUBFOLDERS); });
    OnCommand(ID_COUNTS_WITHOUT_SUBFOLDERS, [this] { OnToggleCounts(ID_COUNTS_WITHOUT_SUBFOLDERS); });
    OnCommand(ID_NEXT_PANE, [this] { m_parts.m_nextPane(+1); });
    OnCommand(ID_PREV_PANE, [this] { m_parts.m_nextPane(-1); });
}

void CFrameCommands::Forward(uint32_t id, CCmdTarget& view, uint32_t viewId)
{
    CCmdTarget* target = &view;
    OnCommand(id, [target, viewId] { target->ExecuteCommand(viewId); });
    OnUpdateCommand(id, [target, viewId](CCmdUI& ui) {
        // The view is asked about its own id, and only the enabled state is copied back; a mark or
        // text it set on forwarded would not reach ui. When UpdateCommand returns false, the item
        // is enabled exactly if the view has a handler for viewId.
        CCmdUI forwarded(viewId);
        if (!target->UpdateCommand(forwarded))
            forwarded.Enable(target->HasCommandHandler(viewId));
        ui.Enable(forwarded.m_bEnabled);
    });
}

void CFrameCommands::OnJump()
{
    const QString text = m_parts.m_pathField.text();
    if (text.isEmpty())
        return;
    if (!m_parts.m_doc.JumpToPath(PathFromPathBar(text.toStdU16String())))
        m_parts.m_prompts.MessageBox(&m_parts.m_window, QString::fromStdU16String(std::u16string(APP_TITLE)),
                                     QString::fromStdU16String(std::u16string(TEXT_PATH_NOT_FOUND)),
                                     IViewerPrompts::Icon::ICON_NONE);
}

void CFrameCommands::OnToggleCounts(uint32_t id)
{
    CMainMenu& menu = m_parts.m_menu;
    const uint32_t other = id == ID_COUNTS_WITH_SUBFOLDERS ? ID_COUNTS_WITHOUT_SUBFOLDERS : ID_COUNTS_WITH_SUBFOLDERS;
    // With the first mark set, choosing the second item moves the mark there; choosing the second
    // again leaves neither set.
    if (menu.IsChecked(id)) {
        menu.SetChecked(id, false);
    } else {
        menu.SetChecked(id, true);
        menu.SetChecked(other, false);
    }
    // The marks must be final by now: the tree view asks the frame for the count mode while it
    // handles this hint.
    m_parts.m_doc.UpdateAllViews(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
}
