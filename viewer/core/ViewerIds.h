#pragma once
// Numbers the viewer's parts share: internal command ids, status string ids and view-update
// hints. The search options' values are the search walk's (SearchScope.h).

#include "SearchScope.h"

#include <cstdint>

// Internal commands (no menu carries them). 40000-40003 come from the load thread and are
// handled by CQuorrinDoc::OnCommand on the user-interface thread.
enum : uint32_t {
    ID_LOAD_STARTED = 40000,
    ID_LOAD_READING = 40001,
    ID_LOAD_TREE_READ = 40002,
    ID_LOAD_FINISHED = 40003,
    ID_SEARCH_RUN = 40011,
    ID_SEARCH_SHOWING = 40012,
    ID_SEARCH_CLOSE = 40013,
    ID_SHOW_STATUS = 50000,
};

// String ids of the status text (CQuorrinDoc::m_nStatusMessageId); StatusMessageText gives
// the texts.
enum : uint32_t {
    IDS_STATUS_LOADING = 37000,          // "読込中"
    IDS_STATUS_SEARCHING = 37001,        // "検索中"
    AFX_IDS_IDLEMESSAGE = 57345,         // "準備完了"
    AFX_IDP_FAILED_TO_OPEN_DOC = 61697,  // "ドキュメントを開くことに失敗しました。"
};

// View-update hints of CQuorrinDoc::UpdateAllViews.
enum class UpdateHint : int {
    HINT_REFRESH_ALL = 0,
    HINT_FOLDER_SELECTED = 1,
    HINT_JUMP_TO = 2,
    HINT_SEARCH_DONE = 3,
};
