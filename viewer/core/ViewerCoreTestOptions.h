#pragma once
// What a test may change in the viewer's core, all in one place. A document takes them with
// CQuorrinDoc::SetTestOptions before it starts a load; outside tests every field stays unset,
// and the load reads it as a plain member.

#include <chrono>
#include <optional>

struct CViewerCoreTestOptions {
    // How long each of the load's two pauses lasts (after the header, after the tree);
    // unset: the load's own 100 ms. Tests shorten them, or lengthen them to hold a load in
    // a phase.
    std::optional<std::chrono::milliseconds> m_loadPause;
};
