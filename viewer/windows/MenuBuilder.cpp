/*
 * Builds menus whose actions carry their command id as data, and refreshes them through that id.
 * AddCommand stores it and CommandId reads it back for FindCommand and UpdateMenu. UpdateMenu
 * hands update a fresh CCmdUI per command, and Apply puts the answer on the action. Two key
 * helpers follow.
 */
#include "MenuBuilder.h"

#include "CommandIds.h"
#include "ViewFrame.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace MenuBuilder {

QAction* AddCommand(QMenu* menu, uint32_t id, const QString& text, const std::function<void(uint32_t)>& run)
{
    QAction* action = menu->addAction(text);
    action->setData(uint(id));
    const QString prompt = QString::fromStdU16String(std::u16string(CommandPrompt(id)));
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    if (run)
        QObject::connect(action, &QAction::triggered, action, [run, id, action] {
            // Qt flips a checkable item's mark before it reports the choice; the command
            // decides the marks itself, from the state the user saw.
            if (action->isCheckable()) {
                // A ticked item gets here unticked; flipping it back lets run see it ticked, and
                // the blocker keeps the flip from being reported as a toggle.
                const QSignalBlocker blocker(action);
                action->setChecked(!action->isChecked());
            }
            run(id);
        });
    return action;
}

QMenu* AddPopup(QMenu* menu, const QString& text)
{
    QMenu* popup = menu->addMenu(text);
    popup->menuAction()->setData(QVariant());
    return popup;
}

uint32_t CommandId(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu())
        return 0;
    return action->data().toUInt();
}

// Searches depth first, in menu order. id must not be 0, which CommandId also gives for
// separators.
QAction* FindCommand(const QMenu* menu, uint32_t id)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = FindCommand(action->menu(), id))
                return found;
        } else if (CommandId(action) == id) {
            return action;
        }
    }
    return nullptr;
}

void Apply(QAction* action, const CCmdUI& ui)
{
    action->setEnabled(ui.m_bEnabled);
    // Without a mark in ui the action keeps the check state it has.
    if (ui.m_check) {
        action->setCheckable(true);
        action->setChecked(*ui.m_check);
    }
}

void UpdateMenu(QMenu& menu, const std::function<void(CCmdUI&)>& update)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            UpdateMenu(*sub, update);
            const QList<QAction*> items = sub->actions();
            // The first item alone decides: when update disables it, the whole submenu is greyed,
            // whatever the later items say.
            const uint32_t first = items.isEmpty() ? 0 : CommandId(items.front());
            if (first != 0) {
                CCmdUI ui(first);
                update(ui);
                action->setEnabled(ui.m_bEnabled);
            }
        } else if (const uint32_t id = CommandId(action)) {
            CCmdUI ui(id);
            update(ui);
            Apply(action, ui);
        }
    }
}

}  // namespace MenuBuilder

bool IsParentFolderKey(const QKeyEvent* event)
{
    // Arrow keys may carry the keypad modifier, so Alt+Up on the keypad counts too;
    // Shift+Backspace does not.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_Up && modifiers == Qt::AltModifier);
}

bool RouteCopyKey(QKeyEvent* event, IViewFrame& frame, CCmdTarget* view)
{
    if (!event->matches(QKeySequence::Copy))
        return false;
    // The key is used up whether or not a target handles the command.
    frame.RouteCommandFrom(view, ID_EDIT_COPY);
    event->accept();
    return true;
}
