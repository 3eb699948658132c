// The search dialog's matching check boxes and qdx find's flags: the same options give the
// same hits, on one catalog of Japanese names.

#include "ViewerFixture.h"

#include "CatalogReader.h"
#include "FindDlg.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "RunQdxInProcess.h"
#include "SearchEngine.h"
#include "SearchResultList.h"
#include "TestTree.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include <string>
#include <vector>

using namespace testtree;

namespace {
// One set of options written twice, as flags for qdx and as labels of the dialog's check boxes,
// with the search text both sides get. Flags and labels in a row must name the same options,
// because the test compares only the two results.
struct Case {
    std::vector<std::string> flags;  // qdx find's
    QStringList boxes;               // the dialog's, by the label the user reads
    const char* text;
    int status = 0;  // qdx's: every case finds something, but one refused
};

std::string DialogHits(IViewerPrompts& prompts, CFolderInfo& root, const Case& c)
{
    // A new dialog for each case: a pattern left by an earlier case can't be taken for this one's.
    CFindDlg dlg(prompts);
    dlg.NameEdit()->setText(QString::fromUtf8(c.text));
    // Each box is set, on or off, so no state the dialog starts with takes part. Labels are
    // compared whole and must equal the box texts exactly.
    for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
        box->setChecked(c.boxes.contains(box->text()));
    dlg.OnSearchButton();
    // Without a pattern there is nothing to search with. The word returned is the one the test
    // puts in for qdx's status 2.
    if (!dlg.m_pattern)
        return "refused";
    CSearchResultList results;
    const std::atomic<bool> never{false};
    SearchFolder(root, *dlg.m_pattern, true, true, never, results);
    std::string lines;
    // One path to a line, as in qdx's output. The texts are compared whole, so the order of the
    // hits counts too.
    for (const CSearchResult& hit : results)
        lines += EncodeNativeName(hit.Path()) + "\n";
    return lines;
}
}  // namespace

TEST(MatchFrontEnds, DialogAndQdxGiveTheSameHits)
{
    QSettings().clear();
    CTempDir dir;
    const std::string path = dir / "names.qdx";
    {
        // The tree lives only until it is stored; both sides search what is read back from the
        // file.
        CTestTree t;
        CFolderInfo& root = t.Root();
        for (const char16_t* name :
             {u"ガイド.pdf", u"ｶﾞｲﾄﾞ.txt", u"がいど.md", u"GUIDE.txt", u"ＧＵＩＤＥ２.txt", u"Σοφία.doc", u"ΣΟΦΊΑ.doc"})
            t.AddFile(root, name);
        CFolderInfo& photos = t.AddFolder(root, u"写真");
        for (const char16_t* name : {u"しゃしん.jpg", u"ｼｬｼﾝ.png", u"東京タワー.jpg", u"IMG_0042.JPG"})
            t.AddFile(photos, name);
        t.Store(path);
    }
    CCatalogLoad load = LoadCatalog(path);
    ASSERT_TRUE(load.m_pRoot);
    const QString ignoreCase = "大文字と小文字を区別しない", width = "全角と半角を区別しない",
                  kana = "ひらがなとカタカナを区別しない", romaji = "ローマ字で検索", regex = "正規表現";
    // A row without a fourth value expects status 0.
    const Case cases[] = {
        {{}, {}, "ガイド"},
        {{"-i"}, {ignoreCase}, "σοφία"},
        {{"--width"}, {width}, "ｶﾞｲﾄﾞ"},
        {{"--kana"}, {kana}, "がいど"},
        {{"-i", "--width", "--kana"}, {ignoreCase, width, kana}, "ガイド"},
        {{"-i", "--width"}, {ignoreCase, width}, "guide*.txt"},
        {{"--romaji", "--width"}, {romaji, width}, "shashin"},
        {{"--regex", "-i"}, {regex, ignoreCase}, "^img_\\d+"},
        {{"--regex"}, {regex}, "(unclosed", 2},
    };
    CFakePrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args{"find", path, c.text};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const Outcome q = Qdx(args);
        const std::string dialog = DialogHits(prompts, *load.m_pRoot, c);
        // For "(unclosed" qdx ends with 2, which becomes "refused", and the dialog must have
        // refused as well. The status has its own check because two sides that wrongly refuse the
        // same search would agree here.
        EXPECT_EQ(dialog, q.status == 2 ? "refused" : q.out);
        EXPECT_EQ(q.status, c.status);
    }
}
