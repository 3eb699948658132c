#pragma once
// Menus made from command ids and texts. Each item carries its command id; a submenu's own
// item carries none. Texts keep the "\t" part, which Qt shows in the shortcut column.

#include "CmdUI.h"

#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

namespace MenuBuilder {

// Adds item id with text; its status-bar prompt and tool tip come from the string table.
// Choosing it calls run(id).
QAction* AddCommand(QMenu* menu, uint32_t id, const QString& text, const std::function<void(uint32_t)>& run);
QMenu* AddPopup(QMenu* menu, const QString& text);
// The command id of an item; 0 for separators and submenus.
uint32_t CommandId(const QAction* action);
QAction* FindCommand(const QMenu* menu, uint32_t id);

// The popup update pass: each item with a command id gets its state from update; a
// submenu's own item follows the first item of the submenu (left alone when that is a
// separator or another submenu).
void UpdateMenu(QMenu& menu, const std::function<void(CCmdUI&)>& update);
// Applies ui to action (enabled state, and the check mark when ui sets one).
void Apply(QAction* action, const CCmdUI& ui);

}  // namespace MenuBuilder
