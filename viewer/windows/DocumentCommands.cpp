#include "DocumentCommands.h"

#include "CommandIds.h"
#include "QuorrinDoc.h"
#include "SearchCommand.h"

CDocumentCommands::CDocumentCommands(CQuorrinDoc& doc, CSearchCommand& search, std::function<void()> loadFinished)
    : m_doc(doc), m_search(search), m_loadFinished(std::move(loadFinished))
{
    for (uint32_t id : {ID_LOAD_STARTED, ID_LOAD_READING, ID_LOAD_TREE_READ})
        OnCommand(id, [this, id] { m_doc.OnCommand(id); });
    OnCommand(ID_LOAD_FINISHED, [this] {
        m_doc.OnCommand(ID_LOAD_FINISHED);
        if (m_loadFinished)
            m_loadFinished();
    });
    OnCommand(ID_FIND, [this] { m_search.OnFind(); });
    // The tree exists from the start of a load; the walk must wait for its end.
    OnUpdateCommand(ID_FIND, [this](CCmdUI& ui) { ui.Enable(m_doc.GetState() == CQuorrinDoc::State::ready); });
    OnCommand(ID_SEARCH_RUN, [this] { m_search.OnSearchRun(); });
}
