/*
 * Maps a command id to its Japanese prompt through one switch, with a range test for the recent
 * files. The views returned point at string literals, so callers may keep them for the life of the
 * program. An id without a prompt gives an empty view, not an error.
 */
#include "CommandIds.h"

std::u16string_view CommandPrompt(uint32_t id)
{
    switch (id) {
    // Prompts without "\n", like this one, carry status-bar text only and have no tool tip part.
    case IDC_PATH_JUMP:
        return u"指定のフォルダにジャンプする";
    case ID_FIND:
        return u"ファイルやフォルダを検索する\n検索";
    case ID_SEARCH_EXPORT_ALL:
        return u"検索結果の一覧をクリップボードへエクスポートする";
    case ID_LIST_EXPORT_CLIPBOARD:
        return u"ファイルの一覧をクリップボードへエクスポートする";
    case ID_TREE_FILELIST_CLIPBOARD:
        return u"現在のフォルダおよびサブフォルダにあるファイルの一覧をクリップボードにコピーします。";
    case ID_TREE_FILELIST_ANSI:
        // The two adjacent literals join into one prompt with nothing between them, so each must
        // end as a full sentence.
        return u"現在のフォルダおよびサブフォルダにあるファイルの一覧をファイルへANSI形式で出力します。"
               u"メモ帳で手軽に開く場合はこちらを選んでください。";
    case ID_TREE_FILELIST_UTF16:
        return u"現在のフォルダおよびサブフォルダにあるファイルの一覧をファイルへUTF16-LE形式で出力します。"
               u"メモ帳で開く場合はエンコード形式にUTF16-LEを指定してください。";
    case ID_FILE_OPEN:
        return u"既存のドキュメントを開く\n開く";
    case ID_FILE_COMPARE:
        return u"開いているカタログを別のカタログと比較し、違いを表示する\n比較";
    case ID_OPEN_ON_DISK:
        return u"ディスクにある実物を開く\n開く";
    case ID_OPEN_FOLDER_ON_DISK:
        return u"ディスクにある実物のあるフォルダを開く\nフォルダを開く";
    case ID_FILE_VERIFY:
        return u"開いているカタログを保存元のディスクの今の中身と照合し、違いを表示する\n照合";
    case ID_FILE_DUPLICATES:
        return u"ライブラリのカタログから、同じ内容と思われるファイルを探す\n重複ファイル";
    case ID_FIND_COPIES:
        return u"このフォルダのファイルが、ライブラリのほかのカタログにもあるか調べる\nコピーを調べる";
    case ID_LIBRARY:
        return u"カタログのライブラリを開き、すべてのカタログから検索する\nライブラリ";
    case ID_VIEW_SPACE_MAP:
        return u"フォルダの中身を容量の地図で表示する\n容量マップ";
    case ID_EDIT_COPY:
        return u"選択範囲をコピーしてクリップボードに保存\nコピー";
    case ID_EDIT_CUT:
        return u"選択範囲を切り取ってクリップボードに保存\n切り取り";
    case ID_EDIT_PASTE:
        return u"クリップボードの内容を貼り付け\n貼り付け";
    case ID_APP_ABOUT:
        return u"プログラム情報、バージョン、著作権を表示します。\nバージョン情報";
    case ID_APP_EXIT:
        return u"アプリケーションを終了し、ドキュメントの保存を指示\n終了";
    case ID_NEXT_PANE:
        return u"次のウィンドウに切り替える\n次のペイン";
    case ID_PREV_PANE:
        return u"前のウィンドウに切り替える\n前のペイン";
    default:
        // The range holds sixteen ids, 57616 to 57631, though RECENT_FILE_COUNT is 4: 57619, the
        // fourth file, and 57631 both get this text, 57632 gets none.
        if (id >= ID_FILE_MRU_FILE1 && id <= 57631)
            return u"指定のドキュメントを開く";
        return {};
    }
}
