#pragma once
// IDocumentView: what the document updates its views through (the folder tree, the file
// list and the search result list of the windows; a recording fake in tests). Views
// register with CQuorrinDoc::AddView in the order the frame creates them and are told in
// that order. The document does not own its views; a view must unregister
// (RemoveView) before it is destroyed. User-interface thread only.

#include "ViewerIds.h"

class CObject;

class IDocumentView {
public:
    virtual ~IDocumentView() = default;

    // A change of the document (CQuorrinDoc::UpdateAllViews). hintObject lives only for
    // this call: a CSearchResult for HINT_JUMP_TO, a CFolderSelectedHint for
    // HINT_FOLDER_SELECTED, null otherwise. A view does nothing while the document's
    // loading flag is set.
    virtual void OnUpdate(IDocumentView* sender, UpdateHint hint, CObject* hintObject) = 0;

    // An open was accepted: the previous tree is about to be deleted by the load thread.
    // The view must drop every pointer into the tree (rows, items, model indexes) now and
    // not read the tree again until the next OnUpdate with HINT_REFRESH_ALL.
    virtual void OnLoadStarting() {}
};
