#pragma once
// What the three views need from the main frame. The frame outlives its views.

#include "FolderLabel.h"

#include <cstdint>
#include <optional>

class CCmdTarget;
class QKeyEvent;
class QMenu;
class QWidget;

class IViewFrame {
public:
    virtual ~IViewFrame() = default;

    // The main window: owner of the save picker and of some messages.
    virtual QWidget* MainWindow() = 0;
    // The count display mode from the check marks of the main menu; empty when the main
    // window has no menu.
    virtual std::optional<CountDisplayMode> GetCountDisplayMode() const = 0;
    // The update pass for a popup that view opened: every item's state from the command
    // routing with view as the active view.
    virtual void UpdatePopupMenu(QMenu& menu, CCmdTarget* view) = 0;
    // Runs id through the routing with view as the active view (a popup item of view).
    virtual bool RouteCommandFrom(CCmdTarget* view, uint32_t id) = 0;
};

// Item views take the copy keys for themselves (they copy the current cell's text); in the
// viewer those keys are the copy command of the routing. True when event was such a key
// and has been routed.
bool RouteCopyKey(QKeyEvent* event, IViewFrame& frame, CCmdTarget* view);
// Backspace or Alt+Up: the folder tree and the file list go to the parent folder.
bool IsParentFolderKey(const QKeyEvent* event);
