#pragma once
// The state an update handler gives one command: enabled or greyed, and a check mark.
// The same object serves a menu item, a tool bar button and a shortcut alike.

#include <cstdint>
#include <optional>

class CCmdUI {
public:
    explicit CCmdUI(uint32_t id) : m_nID(id) {}

    void Enable(bool on = true)
    {
        m_bEnabled = on;
        m_bEnableChanged = true;
    }
    void SetCheck(bool on) { m_check = on; }

    uint32_t m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    std::optional<bool> m_check;  // unset: the item keeps its mark
};
