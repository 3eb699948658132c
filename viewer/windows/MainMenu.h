#pragma once
// The main frame's menus, tool bar and accelerators (resource 128), made from tables of
// ids and texts. Every item, button and key runs its command through the frame's routing;
// each menu gets the update pass before it shows, the tool bar whenever the frame asks.
// The check marks of ID_COUNTS_WITH_SUBFOLDERS and ID_COUNTS_WITHOUT_SUBFOLDERS live in
// the menu items themselves.
//
// Owned by the main window (a QObject child); the actions belong to it too.

#include "CmdUI.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

class CMainMenu : public QObject {
    Q_OBJECT
public:
    CMainMenu(QMainWindow& window, std::function<bool(uint32_t)> route, std::function<void(CCmdUI&)> update);

    QToolBar* ToolBar() const { return m_pToolBar; }
    // The main menu's item of id (the first recent file for ID_FILE_MRU_FILE1); null when none.
    QAction* MenuAction(uint32_t id) const;
    QAction* ToolBarAction(uint32_t id) const;
    const std::vector<QMenu*>& Menus() const { return m_menus; }
    // The keys of the accelerator table (hidden actions of the main window).
    const std::vector<QAction*>& Accelerators() const { return m_accelerators; }

    // Replaces the recent-file items by texts (greyed "最近使ったファイル" when empty).
    void SetRecentFiles(const QStringList& texts);

    bool IsChecked(uint32_t id) const;
    void SetChecked(uint32_t id, bool checked);

    void UpdateMenu(QMenu& menu);
    void UpdateToolBar();

private:
    QAction* AddAccelerator(QMainWindow& window, uint32_t id, const QList<QKeySequence>& keys);

    std::function<bool(uint32_t)> m_route;
    std::function<void(CCmdUI&)> m_update;
    std::vector<QMenu*> m_menus;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pRecentEnd = nullptr;  // the separator after the recent files
    std::vector<QAction*> m_recent;
    QToolBar* m_pToolBar = nullptr;
    std::vector<QAction*> m_accelerators;
};
