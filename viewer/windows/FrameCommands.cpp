/*
 * Binds the frame's command ids to actions on the parts it was given. Export commands are
 * translated to a view's own id and sent to that view, a typed path is tried first as a catalog
 * path and then as a disk path, and the two count marks are switched as a pair. The marks live in
 * the menu and the tree in the document, so this object keeps only references to them and the pane
 * callback.
 */
#include "FrameCommands.h"

#include "CommandIds.h"
#include "CatalogLibrary.h"
#include "MainMenu.h"
#include "NativePath.h"
#include "PathNavigation.h"
#include "QuorrinDoc.h"
#include "SavedFolderPath.h"
#include "ViewerPrompts.h"
#include "ViewerStrings.h"

#include <QLineEdit>

#include <utility>

CFrameCommands::CFrameCommands(CParts parts) : m_parts(std::move(parts))
{
    OnCommand(IDC_PATH_JUMP, [this] { OnJump(); });
    Forward(ID_LIST_EXPORT_CLIPBOARD, m_parts.m_listView, ID_LIST_EXPORT_CLIPBOARD);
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
    // The handlers run long after this call, so they keep the view's address and id by value.
    CCmdTarget* target = &view;
    OnCommand(id, [target, viewId] { target->ExecuteCommand(viewId); });
    OnUpdateCommand(id, [target, viewId](CCmdUI& ui) {
        // The view knows the command by viewId, so it is asked with that id and only the enabled
        // state is carried back. If UpdateCommand returns false, having a handler is enough to
        // enable the item.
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
    const std::u16string typed = text.toStdU16String();
    CQuorrinDoc& doc = m_parts.m_doc;
    // Tried first, so a path the catalog has wins over the same text read as a disk path.
    if (doc.JumpToPath(PathFromPathBar(typed)))
        return;
    // The path as the disk knows it, inside the folder the catalog was saved from.
    const std::string saved =
        doc.m_pRootFolder ? LibrarySavedFolder(doc.m_strLoadPath, CCatalogLibrary::DefaultFolder()) : std::string();
    if (const std::optional<std::u16string> inside = PathInsideSavedFolder(typed, saved))
        if (doc.JumpToPath(*inside))
            return;
    m_parts.m_prompts.MessageBox(&m_parts.m_window, QString::fromStdU16String(std::u16string(APP_TITLE)),
                                 PathRefusalText(typed, saved), IViewerPrompts::Icon::ICON_NONE);
}

QString PathRefusalText(std::u16string_view typed, const std::string& savedFolder)
{
    QString text = QString::fromStdU16String(std::u16string(TEXT_PATH_NOT_FOUND));
    text += QStringLiteral(
        "\nパスはカタログの一番上のフォルダから「\\フォルダ\\ファイル」または「/フォルダ/ファイル」の形で"
        "指定します。");
    if (!savedFolder.empty()) {
        const QString folder = DisplayPath(savedFolder);
        // Avoids a doubled slash: "/" gives "/フォルダ", while "/mnt/a" gives "/mnt/a/フォルダ".
        const QString sample = folder.endsWith(QLatin1Char('/')) ? folder + QStringLiteral("フォルダ")
                                                                 : folder + QStringLiteral("/フォルダ");
        // Both places are filled in one arg call, so a "%2" inside the folder's name is not
        // replaced in turn.
        text += QStringLiteral("\n保存元のフォルダ %1 の中の絶対パス (%2 など) も使えます。").arg(folder, sample);
    } else if (!typed.empty() && typed.front() == u'/') {
        text += QStringLiteral(
            "\n保存元のフォルダからの絶対パスは、ライブラリに保存元のフォルダが記録されているカタログで"
            "使えます。");
    }
    return text;
}

void CFrameCommands::OnToggleCounts(uint32_t id)
{
    CMainMenu& menu = m_parts.m_menu;
    const uint32_t other = id == ID_COUNTS_WITH_SUBFOLDERS ? ID_COUNTS_WITHOUT_SUBFOLDERS : ID_COUNTS_WITH_SUBFOLDERS;
    if (menu.IsChecked(id)) {
        menu.SetChecked(id, false);
    } else {
        menu.SetChecked(id, true);
        menu.SetChecked(other, false);
    }
    // Sent after the marks are changed, because the views ask for the count mode while they handle
    // this hint.
    m_parts.m_doc.UpdateAllViews(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
}
