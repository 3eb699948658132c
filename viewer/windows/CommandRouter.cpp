/*
 * Decides a command's state and runs it over the same chain. Execute goes through IsEnabled and
 * Update first, so a blocked or greyed command reaches no handler.
 */
#include "CommandRouter.h"

#include "CmdTarget.h"

CCommandRouter::CCommandRouter(ChainSource chain, BlockedTest blocked)
    : m_chain(std::move(chain)), m_blocked(std::move(blocked))
{}

void CCommandRouter::Update(CCmdUI& ui) const
{
    if (m_blocked && m_blocked(ui.m_nID)) {
        ui.Enable(false);
        return;
    }
    const std::vector<CCmdTarget*> chain = m_chain();
    for (CCmdTarget* target : chain) {
        // The first update handler ends the search even if it never calls Enable; the command then
        // keeps CCmdUI's initial enabled state.
        if (target && target->UpdateCommand(ui))
            return;
    }
    bool handled = false;
    for (CCmdTarget* target : chain)
        handled = handled || (target && target->HasCommandHandler(ui.m_nID));
    ui.Enable(handled);
}

bool CCommandRouter::IsEnabled(uint32_t id) const
{
    CCmdUI ui(id);
    Update(ui);
    return ui.m_bEnabled;
}

bool CCommandRouter::Execute(uint32_t id) const
{
    if (!IsEnabled(id))
        return false;
    // The chain is asked for afresh, not kept from the IsEnabled call.
    for (CCmdTarget* target : m_chain()) {
        if (target && target->ExecuteCommand(id))
            return true;
    }
    return false;
}
