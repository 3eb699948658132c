/*
 * Turns argv into save settings with a small state machine: a flag either sets a switch or notes
 * which value it expects, and the next plain argument fills that field. ParseCommandLine decides
 * what counts as a flag, collects the texts for the usage message and the catalog, and hands each
 * argument to ParseParam. CheckComplete has to run afterwards, because missing values and clashing
 * flags show only once everything is read. Errors end in ShowUsage, which never returns, so code
 * after such a call runs only for accepted input.
 */
#include "CommandLineInfo.h"

#include "NameCodec.h"

#include <clocale>
#include <cstdlib>
#include <unistd.h>

namespace {
constexpr long MAX_THREADS = 64;

const char* const EXIT_STATUS_TEXT =
    "終了コード:\n"
    "  0  完了しました\n"
    "  1  失敗しました (以前の結果ファイルはそのままです)\n"
    "  2  保存しましたが、読み取れないフォルダを空のフォルダとして保存したか、名前を変えて保存したものがあります"
    " (/hash では、ハッシュを記録できなかったファイルがあるときも)\n"
    "  3  保存しましたが、ライブラリに追加できませんでした (/library のとき)\n"
    "  130, 143  Ctrl-C または SIGTERM で中断しました (以前の結果ファイルはそのままです)\n";

// Shows one argument so that a reader can tell where it begins and ends.
std::string QuoteArgument(const std::string& arg)
{
    // An empty argument is quoted as well, otherwise it would vanish from the joined text. A quote
    // inside is escaped, so a"b becomes "a\"b".
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
}  // namespace

void CMyCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool /*bLast*/)
{
    // A flag replaces whatever value was still awaited: in /target /hash x, the x has no field
    // left to fill and ends in the usage text.
    if (bFlag) {
        if (param == "target") {
            m_nPendingFlag = 1;
        } else if (param == "saveto") {
            m_nPendingFlag = 2;
        } else if (param == "threads") {
            m_nPendingFlag = 3;
        } else if (param == "hash") {
            m_bHash = true;
            m_nPendingFlag = 0;
        } else if (param == "library") {
            m_bLibrary = true;
            m_nPendingFlag = 0;
        } else if (param == "label") {
            m_nPendingFlag = 4;
        } else if (param == "plain") {
            m_bPlain = true;
            m_nPendingFlag = 0;
        } else {
            ShowUsage();
        }
        m_bCommandLine = true;
        return;
    }
    switch (m_nPendingFlag) {
    case 0:
        OpenConsole();
        std::fputs("Flag is not set.\n", m_pConsoleOut);
        // ShowUsage does not return, so control cannot fall into the next case.
        ShowUsage();
    case 1:
        m_strTarget = param;
        break;
    case 2:
        m_strSaveTo = param;
        break;
    case 3: {
        char* end = nullptr;
        const long threads = std::strtol(param.c_str(), &end, 10);
        // strtol skips leading spaces and accepts a sign, so the first character must be a digit:
        // " 8" and "+8" are refused. "8x" stops at the x, 0 is below the range, and a number too
        // big for long comes back as LONG_MAX, which is above 64.
        if (param.empty() || *end != 0 || param[0] < '0' || param[0] > '9' || threads < 1 || threads > MAX_THREADS)
            ShowUsage();
        m_nThreads = int(threads);
        break;
    }
    case 4: {
        // The label is text the library shows and compares; bytes that are not UTF-8
        // would turn into characters nobody typed.
        const std::u16string label = Utf8ToUtf16(param);
        bool bText = !label.empty();
        for (size_t i = 0; bText && i < label.size(); ++i)
            bText = !IsLoneSurrogateAt(label, i);
        if (!bText) {
            OpenConsole();
            std::fputs("ラベルには空でない文字列 (UTF-8) を指定してください。\n", m_pConsoleOut);
            ShowUsage();
        }
        m_label = label;
        m_bLibrary = true;
        break;
    }
    }
    m_nPendingFlag = 0;
    m_bCommandLine = true;
}

void CMyCommandLineInfo::ParseCommandLine(int argc, char** argv)
{
    // Joined before any parsing, because ParseParam may end in the usage text, which shows all
    // arguments, even those not yet reached.
    for (int i = 1; i < argc; ++i)
        m_strArguments += (i > 1 ? " " : "") + QuoteArgument(argv[i]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool last = i == argc - 1;
        bool flag = false;
        // While a value is awaited, a leading "/" marks a flag only for the known names. After
        // /saveto, /home/a.qdx is therefore the value; with nothing awaited it would be an unknown
        // flag. A leading "-" marks a flag even then, so a folder named -x has to be given as
        // ./-x.
        if (!arg.empty() && arg[0] == '-')
            flag = true;
        else if (!arg.empty() && arg[0] == '/')
            flag = m_nPendingFlag == 0 || arg == "/target" || arg == "/saveto" || arg == "/threads" || arg == "/hash" ||
                   arg == "/library" || arg == "/label" || arg == "/plain";
        // The target's and the result's paths are facts of their own.
        const bool path =
            flag ? arg.substr(1) == "target" || arg.substr(1) == "saveto" : m_nPendingFlag == 1 || m_nPendingFlag == 2;
        // path was worked out from m_nPendingFlag before ParseParam changes it. From /target /data
        // /threads 4 /hash, the text kept is /threads 4 /hash.
        if (!path)
            m_strOptions += (m_strOptions.empty() ? "" : " ") + QuoteArgument(arg);
        ParseParam(flag ? arg.substr(1) : arg, flag, last);
    }
}

void CMyCommandLineInfo::CheckComplete()
{
    // Without any argument this stays false, and no value is demanded.
    if (!m_bCommandLine)
        return;
    // Also true when /target came last without a value, or was given an empty one.
    if (m_strTarget.empty()) {
        OpenConsole();
        std::fputs("対象フォルダが指定されていません。\n", m_pConsoleOut);
        ShowUsage();
    }
    if (m_strSaveTo.empty()) {
        OpenConsole();
        std::fputs("保存先ファイル名が指定されていません。\n", m_pConsoleOut);
        ShowUsage();
    }
    // The bare format has nowhere to keep hashes: asked for both, the user would get none.
    if (m_bPlain && m_bHash) {
        OpenConsole();
        std::fputs("/plain と /hash は一緒に指定できません (/plain のカタログにはハッシュを記録できません)。\n",
                   m_pConsoleOut);
        ShowUsage();
    }
}

void CMyCommandLineInfo::OpenConsole()
{
    // The stream pointer doubles as the mark that this has run, so later calls do nothing.
    if (m_pConsoleOut)
        return;
    std::setlocale(LC_ALL, "");
    m_pConsoleOut = stderr;
    m_pConsoleIn = stdin;
}

void CMyCommandLineInfo::ShowUsage()
{
    // Some callers come here without opening the console, and the stream is null until then.
    OpenConsole();
    std::fprintf(m_pConsoleOut, "渡された引数: %s\n", m_strArguments.c_str());
    std::fputs(
        "Usage: Brindlet [/target [対象フォルダ]] [/saveto [保存先ファイル名.qdx]] [/threads [数]]"
        " [/hash] [/library] [/label [ラベル]] [/plain]\n",
        m_pConsoleOut);
    std::fputs("  /threads  フォルダを読むスレッドの数 (1 から 64、既定は空いているプロセッサの数で最大 8)\n",
               m_pConsoleOut);
    std::fputs(
        "  /hash     ファイルの内容のハッシュ (XXH3-128) も記録します (読むスレッドの数は /threads、"
        "既定は使えるプロセッサの数で最大 16)\n",
        m_pConsoleOut);
    std::fputs(
        "  /library  保存したカタログをライブラリに追加します (同じパスか同じラベルのカタログの"
        "ラベルとメモは引き継ぎます)\n",
        m_pConsoleOut);
    std::fputs("  /label    ライブラリでのラベル (/library を含みます。既定はファイル名から .qdx を除いたもの)\n",
               m_pConsoleOut);
    std::fputs("  /plain    ボリューム情報を記録せず、木の後ろに何もない形式で保存します\n", m_pConsoleOut);
    std::fputs(EXIT_STATUS_TEXT, m_pConsoleOut);
    std::fputs("リターンキーを押してください", m_pConsoleOut);
    std::fflush(m_pConsoleOut);
    // Only a person at a terminal can press Return; a script would hang here.
    if (::isatty(fileno(m_pConsoleIn))) {
        char line[1271];
        // At end of input no Return was echoed, so the line break is written here.
        if (!std::fgets(line, sizeof line, m_pConsoleIn))
            std::fputc('\n', m_pConsoleOut);
    } else {
        std::fputc('\n', m_pConsoleOut);
    }
    std::fflush(m_pConsoleOut);
    std::exit(1);
}
