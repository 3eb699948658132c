/*
 * Keeps a run handler and an update handler per command id and reports whether the one asked for
 * exists, so a caller can try another target.
 */
#include "CmdTarget.h"

bool CCmdTarget::HasCommandHandler(uint32_t id) const
{
    const auto it = m_map.find(id);
    return it != m_map.end() && it->second.m_handler;
}

bool CCmdTarget::ExecuteCommand(uint32_t id)
{
    const auto it = m_map.find(id);
    if (it == m_map.end() || !it->second.m_handler)
        return false;
    // A copy: the handler may replace this target's entries while it runs.
    const std::function<void()> handler = it->second.m_handler;
    handler();
    return true;
}

bool CCmdTarget::UpdateCommand(CCmdUI& ui)
{
    const auto it = m_map.find(ui.m_nID);
    if (it == m_map.end() || !it->second.m_update)
        return false;
    it->second.m_update(ui);
    return true;
}

// Creates the entry when needed and leaves its other half alone, so the two handlers can be
// registered in either order.
void CCmdTarget::OnCommand(uint32_t id, std::function<void()> handler) { m_map[id].m_handler = std::move(handler); }

void CCmdTarget::OnUpdateCommand(uint32_t id, std::function<void(CCmdUI&)> handler)
{
    m_map[id].m_update = std::move(handler);
}
