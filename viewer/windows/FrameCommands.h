#pragma once
// The main frame's own commands: the jump of the path bar (1014), the main menu's export
// items, which go to the folder tree view and the file list view whichever pane is
// active, the count display toggle (32844, 32845) and the pane keys (F6, Shift+F6).

#include "CmdTarget.h"

class CMainFrame;

class CFrameCommands : public CCmdTarget {
public:
    explicit CFrameCommands(CMainFrame& frame);

    // 1014: the path in field 1013 through the document's JumpToPath.
    void OnJump();
    // 32844 / 32845: at most one mark; choosing the marked item clears it. The views
    // rebuild their labels.
    void OnToggleCounts(uint32_t id);

private:
    void Forward(uint32_t id, CCmdTarget& view, uint32_t viewId);

    CMainFrame& m_frame;
};
