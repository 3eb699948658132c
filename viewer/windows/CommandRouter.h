#pragma once
// Routes a command through a chain of targets, first taker wins. The state of a command is
// the first update handler found along the same chain; without one, a command is enabled
// exactly when some target of the chain handles it. A greyed command is never run, whether
// it comes from a menu, a tool bar button or a key.

#include "CmdUI.h"

#include <cstdint>
#include <functional>
#include <vector>

class CCmdTarget;

class CCommandRouter {
public:
    // chain: the targets to ask, in order, at the moment of asking (non-owning pointers).
    using ChainSource = std::function<std::vector<CCmdTarget*>()>;
    // blocked: commands greyed whatever the chain says (those that read the tree while a
    // load or a search holds it).
    using BlockedTest = std::function<bool(uint32_t)>;

    CCommandRouter(ChainSource chain, BlockedTest blocked);

    // Fills ui from the chain.
    void Update(CCmdUI& ui) const;
    bool IsEnabled(uint32_t id) const;
    // Runs id when it is enabled; true when a handler ran.
    bool Execute(uint32_t id) const;

private:
    ChainSource m_chain;
    BlockedTest m_blocked;
};
