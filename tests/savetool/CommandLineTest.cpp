// Brindlet's command line as a user meets it on a terminal: texts, exit statuses, and
// which folder ends up saved where.

#include "RunProgram.h"

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "CatalogFormat.h"
#include "TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Runs the built program as a child process and compares its error text, output, exit status and
// saved catalog with what each command line should give. The fixture builds a small folder tree,
// and table rows name its paths by placeholders, because the real paths are known only once the
// temporary directory exists. Args turns a row into real arguments, RunProgram runs them, and
// SavedFiles reads the catalog back to show which folder was saved. The usage text is compared
// whole, so a change of wording in the program has to be made here as well.
const std::string USAGE =
    "Usage: Brindlet [/target [対象フォルダ]] [/saveto [保存先ファイル名.qdx]] [/threads [数]] [/hash] [/library] "
    "[/label [ラベル]] [/plain]\n"
    "  /threads  フォルダを読むスレッドの数 (1 から 64、既定は空いているプロセッサの数で最大 8)\n"
    "  /hash     ファイルの内容のハッシュ (XXH3-128) も記録します (読むスレッドの数は /threads、"
    "既定は使えるプロセッサの数で最大 16)\n"
    "  /library  保存したカタログをライブラリに追加します "
    "(同じパスか同じラベルのカタログのラベルとメモは引き継ぎます)\n"
    "  /label    ライブラリでのラベル (/library を含みます。既定はファイル名から .qdx を除いたもの)\n"
    "  /plain    ボリューム情報を記録せず、木の後ろに何もない形式で保存します\n"
    "終了コード:\n"
    "  0  完了しました\n"
    "  1  失敗しました (以前の結果ファイルはそのままです)\n"
    "  2  保存しましたが、読み取れないフォルダを空のフォルダとして保存したか、名前を変えて保存したものがあります"
    " (/hash では、ハッシュを記録できなかったファイルがあるときも)\n"
    "  3  保存しましたが、ライブラリに追加できませんでした (/library のとき)\n"
    "  130, 143  Ctrl-C または SIGTERM で中断しました (以前の結果ファイルはそのままです)\n"
    "リターンキーを押してください";

// A target with two folders that differ in what they hold, so a test can tell which was saved.
struct CommandLineFixture : testing::Test {
    // Must stay the first member: members are initialized in order of declaration, and the three
    // paths below are built from dir.
    CTempDir dir;
    std::string a = dir / "a", b = dir / "b", out = dir / "out.qdx";
    void SetUp() override
    {
        ::mkdir(a.c_str(), 0755);
        ::mkdir(b.c_str(), 0755);
        // b gets two files and a stays empty, so a saved total of 2 means b was taken and 0 would
        // mean a.
        WriteFileBytes(b + "/one", "1");
        WriteFileBytes(b + "/two", "22");
    }
    // Replaces the placeholders A, B, B/one and OUT with the fixture's paths.
    std::vector<std::string> Args(std::vector<std::string> args) const
    {
        // Only a whole argument is replaced, so flags and literal paths such as
        // /nonexistent/folder pass through unchanged.
        for (auto& arg : args)
            arg = arg == "A"       ? a
                  : arg == "B"     ? b
                  : arg == "OUT"   ? out
                  : arg == "B/"    ? b + "/"
                  : arg == "B/one" ? b + "/one"
                                   : arg;
        return args;
    }
    // Takes the count from the header of the loaded catalog, so the file must exist and be
    // readable as a catalog.
    static int64_t SavedFiles(const std::string& path) { return LoadCatalog(path).m_header.m_fileTotal; }
};

// One row of the table. With usage false and errorText empty, the error output is not compared at
// all, only shown if the status is wrong.
struct CommandLineCase {
    std::vector<std::string> args;
    int exitStatus;
    std::string errorText;  // printed before the usage; empty for none
    bool usage;
    int savedFiles;  // files in the saved catalog, -1 for no catalog
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. It prints the placeholders, not the paths put in for them.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    for (const auto& a : c.args)
        *os << a << ' ';
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CommandLine : public CommandLineFixture, public testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, GivesTheStatedTextsAndStatus)
{
    const CommandLineCase& c = GetParam();
    const std::vector<std::string> args = Args(c.args);
    const CProgramRun run = RunProgram(BRINDLET_PATH, args);
    EXPECT_EQ(run.m_nExit, c.exitStatus) << run.m_strErr;
    // Rebuilds the program's echo of its arguments: joined by single spaces, an empty one shown as
    // "". The row with an empty target thus expects /target "" /saveto and the path of OUT.
    if (c.usage) {
        std::string shown;
        for (const auto& a : args)
            shown += (shown.empty() ? "" : " ") + (a.empty() ? "\"\"" : a);
        EXPECT_EQ(run.m_strErr, c.errorText + "渡された引数: " + shown + "\n" + USAGE + "\n");
        EXPECT_EQ(run.m_strOut, "");
    } else if (!c.errorText.empty()) {
        EXPECT_EQ(run.m_strErr, c.errorText);
    }
    if (c.savedFiles < 0) {
        EXPECT_FALSE(FileExists(out));
    } else {
        // Stops here when there is no file, since the count below has to load it.
        ASSERT_TRUE(FileExists(out));
        EXPECT_EQ(SavedFiles(out), c.savedFiles);
        EXPECT_NE(run.m_strOut.find("完了しました\n"), std::string::npos);
    }
}

// In the row with /target A and then /target B, the expected 2 files show that the last target
// wins. Where a second /target is followed directly by /saveto, the same 2 shows that B is kept.
// Tests are named by index, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Brindlet, CommandLine,
    testing::Values(
        CommandLineCase{{"/target", "B", "/saveto", "OUT"}, 0, "", false, 2},
        CommandLineCase{{"-saveto", "OUT", "-target", "B"}, 0, "", false, 2},
        CommandLineCase{{"/saveto", "OUT", "-target", "B/"}, 0, "", false, 2},
        CommandLineCase{{"/target", "A", "/target", "B", "/saveto", "OUT"}, 0, "", false, 2},
        CommandLineCase{{"/target", "B", "/target", "/saveto", "OUT"}, 0, "", false, 2},  // a flag without value
        CommandLineCase{{"/target", "B"}, 1, "保存先ファイル名が指定されていません。\n", true, -1},
        CommandLineCase{{"/saveto", "OUT"}, 1, "対象フォルダが指定されていません。\n", true, -1},
        CommandLineCase{{"relative/folder"}, 1, "Flag is not set.\n", true, -1},
        CommandLineCase{{"B"}, 1, "", true, -1},  // an absolute path with no flag waiting is a flag
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "extra"}, 1, "Flag is not set.\n", true, -1},
        CommandLineCase{{"/Target", "B", "/saveto", "OUT"}, 1, "", true, -1},
        CommandLineCase{{"/help"}, 1, "", true, -1}, CommandLineCase{{"-h"}, 1, "", true, -1},
        CommandLineCase{{"/target", "-saveto", "OUT"}, 1, "対象フォルダが指定されていません。\n", true, -1},
        CommandLineCase{{"/target", "B", "/saveto", "-x"}, 1, "", true, -1},
        CommandLineCase{{"/target", "/nonexistent/folder", "/saveto", "OUT"},
                        1,
                        "保存対象のフォルダが見つかりません: /nonexistent/folder\n",
                        false,
                        -1},
        CommandLineCase{
            {"/target", "B/one", "/saveto", "OUT"}, 1, "保存対象としてフォルダを設定してください\n", false, -1},
        CommandLineCase{{"/target", "", "/saveto", "OUT"}, 1, "対象フォルダが指定されていません。\n", true, -1},
        CommandLineCase{{"-threads", "2", "/target", "B", "/saveto", "OUT"}, 0, "", false, 2},
        CommandLineCase{{"/target", "B", "/threads", "1", "/saveto", "OUT"}, 0, "", false, 2},
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "-threads", "0"}, 1, "", true, -1},
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "-threads", "two"}, 1, "", true, -1},
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "-threads", "-3"}, 1, "", true, -1},
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "-threads", "2x"}, 1, "", true, -1},
        CommandLineCase{{"/target", "B", "/saveto", "OUT", "/plain", "/hash"},
                        1,
                        "/plain と /hash は一緒に指定できません (/plain のカタログにはハッシュを記録できません)。\n",
                        true,
                        -1}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return "case" + std::to_string(info.index); });

// A single argument holding a space must come back in quotes, or it would read as two. The table's
// echo quotes only empty arguments, so this case stands apart.
TEST_F(CommandLineFixture, ArgumentsWithSpacesAreShownQuoted)
{
    const CProgramRun run = RunProgram(BRINDLET_PATH, {"my folder"});
    EXPECT_EQ(run.m_strErr, "Flag is not set.\n渡された引数: \"my folder\"\n" + USAGE + "\n");
}

TEST_F(CommandLineFixture, ExistingResultIsOverwrittenWithoutAQuestion)
{
    // The old bytes are no catalog, so a count of 2 can only come from the new save.
    WriteFileBytes(out, "old catalog");
    const CProgramRun run = RunProgram(BRINDLET_PATH, Args({"/target", "B", "/saveto", "OUT"}));
    EXPECT_EQ(run.m_nExit, 0);
    EXPECT_EQ(SavedFiles(out), 2);
}

TEST_F(CommandLineFixture, ResultThatCannotBeCreatedIsAFailure)
{
    // The parent folders do not exist, so creating the result fails although the target is valid.
    // The path matches no placeholder and passes through Args as it is.
    const std::string missing = dir / "no/such/folder.qdx";
    const CProgramRun run = RunProgram(BRINDLET_PATH, Args({"/target", "B", "/saveto", missing}));
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_EQ(run.m_strErr, "Failed to open file:" + missing + " (ファイルまたはフォルダが見つかりません)\n");
    // The completion message must not appear when nothing was saved.
    EXPECT_EQ(run.m_strOut.find("完了しました"), std::string::npos);
}

}  // namespace
