#pragma once
// One link of the command routing chain (path field, active view, document, frame,
// application): a table of command ids with their handlers and update handlers.

#include "CmdUI.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Whether this target has a handler for id (nothing is run).
    bool HasCommandHandler(uint32_t id) const;
    // Runs the handler of id; false when this target has none.
    bool ExecuteCommand(uint32_t id);
    // Runs the update handler of ui.m_nID; false when this target has none.
    bool UpdateCommand(CCmdUI& ui);

protected:
    void OnCommand(uint32_t id, std::function<void()> handler);
    void OnUpdateCommand(uint32_t id, std::function<void(CCmdUI&)> handler);

private:
    struct CEntry {
        std::function<void()> m_handler;
        std::function<void(CCmdUI&)> m_update;
    };
    std::unordered_map<uint32_t, CEntry> m_map;
};
