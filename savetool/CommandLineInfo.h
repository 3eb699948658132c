#pragma once
// The save tool's command line: /target FOLDER, /saveto FILE, /threads N, /hash, /library,
// /label TEXT and /plain, in any order.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class CMyCommandLineInfo {
public:
    // Called once per argument after the program name. A flag comes without its "/" or "-".
    // Errors print their text and the usage, then end the process with status 1.
    void ParseParam(const std::string& param, bool bFlag, bool bLast);

    // Splits argv into flags and plain parameters and feeds ParseParam. "-" always marks a
    // flag; "/" marks one unless a flag waits for its value, since on this system "/" also
    // begins every absolute path ("/target", "/saveto" and "/threads" themselves stay flags).
    void ParseCommandLine(int argc, char** argv);

    // Checks after parsing: command-line mode needs both values.
    void CheckComplete();

    // Prepares the terminal for messages. On this system the process already has one:
    // messages go to standard error, answers come from standard input.
    void OpenConsole();
    // Prints the arguments and the usage, waits for Return when a person is at the
    // terminal, and ends the process with status 1.
    [[noreturn]] void ShowUsage();

    std::string m_strTarget;
    std::string m_strSaveTo;
    int m_nThreads = 0;                     // threads reading folders (and files, with /hash); 0: the default
    bool m_bHash = false;                   // /hash: record every file's content hash too
    bool m_bLibrary = false;                // /library: add the saved catalog to the library
    std::optional<std::u16string> m_label;  // /label: its label there (implies /library)
    bool m_bPlain = false;                  // /plain: the bare format, no volume facts after the tree
    // The options other than the target and the result file, as given: what the catalog
    // records of how it was saved.
    std::string OptionsText() const { return m_strOptions; }
    bool m_bCommandLine = false;
    // Which field the next plain parameter fills: 0 none, 1 target, 2 saveto, 3 threads, 4 label.
    int m_nPendingFlag = 0;
    FILE* m_pConsoleIn = nullptr;
    FILE* m_pConsoleOut = nullptr;
    std::string m_strArguments;  // the argument part of the command line, for the usage text
    std::string m_strOptions;
};
