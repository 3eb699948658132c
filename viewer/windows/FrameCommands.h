#pragma once
// The main frame's own commands: the jump of the path bar (IDC_PATH_JUMP), the main menu's
// export items, which go to the folder tree view and the file list view whichever pane is
// active, the count display toggle (ID_COUNTS_WITH_SUBFOLDERS, ID_COUNTS_WITHOUT_SUBFOLDERS)
// and the pane keys (F6, Shift+F6).
//
// It is given the frame's parts it acts on, not the frame, so the frame can own it without
// the two including each other.

#include "CmdTarget.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class CMainMenu;
class CQuorrinDoc;
class IViewerPrompts;
class QLineEdit;
class QWidget;

// The message of a refused jump: "指定のフォルダ/ファイルは存在しません", then the forms
// a path may take; savedFolder (bytes, empty: not known) is the folder the catalog was
// saved from.
QString PathRefusalText(std::u16string_view typed, const std::string& savedFolder);

class CFrameCommands : public CCmdTarget {
public:
    // Not owned; all of them outlive the commands.
    struct CParts {
        QWidget& m_window;  // owner of the jump's message
        CQuorrinDoc& m_doc;
        IViewerPrompts& m_prompts;
        CMainMenu& m_menu;                    // holds the count display marks
        QLineEdit& m_pathField;               // IDC_PATH_EDIT
        CCmdTarget& m_treeView;               // takes the main menu's export items
        CCmdTarget& m_listView;               // takes ID_LIST_EXPORT_CLIPBOARD
        std::function<void(int)> m_nextPane;  // +1 for F6, -1 for Shift+F6
    };

    explicit CFrameCommands(CParts parts);

    // IDC_PATH_JUMP: the path in field IDC_PATH_EDIT through the document's JumpToPath;
    // when the catalog has no such path, an absolute path inside the folder the library
    // says the catalog was saved from is taken there ("/usr/share/doc" → "\doc").
    void OnJump();
    // ID_COUNTS_WITH_SUBFOLDERS / ID_COUNTS_WITHOUT_SUBFOLDERS: at most one mark; choosing
    // the marked item clears it. The views rebuild their labels.
    void OnToggleCounts(uint32_t id);

private:
    void Forward(uint32_t id, CCmdTarget& view, uint32_t viewId);

    CParts m_parts;
};
