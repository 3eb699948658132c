#pragma once
// The document's link of the command routing: the load commands ID_LOAD_STARTED ..
// ID_LOAD_FINISHED that the load thread posted, the search command ID_FIND and
// ID_SEARCH_RUN.

#include "CmdTarget.h"

#include <functional>

class CQuorrinDoc;
class CSearchCommand;

class CDocumentCommands : public CCmdTarget {
public:
    // loadFinished: called after ID_LOAD_FINISHED has been handled.
    CDocumentCommands(CQuorrinDoc& doc, CSearchCommand& search, std::function<void()> loadFinished);

private:
    CQuorrinDoc& m_doc;
    CSearchCommand& m_search;
    std::function<void()> m_loadFinished;
};
