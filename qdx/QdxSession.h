#pragma once
// What every one-catalog command of qdx shares: where its lines and messages go (and whether
// those are terminals), how the catalog is read (QdxReading, QdxTestOptions.h), the loaded
// tree, and the ways a command reports: a misuse (the problem and the hint to --help), a
// failure (the viewer's own text), a line of names. A name on a terminal is shown through
// TerminalText.h.

#include "CatalogReader.h"
#include "CatalogSource.h"
#include "FolderInfo.h"
#include "QdxTestOptions.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// After a misuse: the problem stays in view instead of scrolling away above the whole usage.
inline constexpr const char* QDX_HELP_HINT = "qdx --help で使い方を表示します。\n";

inline constexpr int QDX_EXIT_OK = 0;
inline constexpr int QDX_EXIT_NO_HITS = 1;
inline constexpr int QDX_EXIT_ERROR = 2;

class CQdxSession {
public:
    CQdxSession(FILE* out, FILE* err, QdxReading reading);
    CQdxSession(const CQdxSession&) = delete;
    CQdxSession& operator=(const CQdxSession&) = delete;

    FILE* Out() const { return m_out; }
    FILE* Err() const { return m_err; }
    bool OutTerminal() const { return m_bOutTerminal; }
    QdxReading Reading() const { return m_reading; }
    // Leaves the tree to the system when the process ends right after.
    void Release() { (void)m_load.m_pRoot.release(); }

    // A misuse: "qdx: PROBLEM" and the hint; the error status.
    int Usage(std::string_view problem);
    // One message line on err; the error status.
    int Fail(std::u16string_view text);
    // The same for a catalog that could not be read: a damaged one's report names the file
    // and what is wrong with it (DamagedCatalogMessage), as the viewer's does.
    int FailReading(const std::string& path, LoadStatus status, std::u16string_view message);
    // The streamed commands check their arguments after the catalog's own errors, as with a
    // whole load: the catalog is read through first, and its error wins.
    int UsageAfterReading(const std::string& path, std::string_view problem);
    int FailAfterReading(const std::string& path, std::u16string_view text);

    // One line of out: text (names; exact bytes, or shown safely on a terminal), then tail
    // (the command's own text) as it is.
    void Line(std::u16string_view text, std::u16string_view tail = {});

    // A catalog given as a stream (a pipe, a device) is read once, into a file of its own
    // that path then names, as a search with --from may read the catalog twice. False
    // after reporting a stream that is no catalog.
    bool ReadStreamOnce(std::string& path);
    // Loads the whole tree; false after reporting why it cannot be.
    bool Load(const std::string& path);
    const CCatalogLoad& Loaded() const { return m_load; }
    // The folder PATH names in the loaded tree (the top folder when absent); null after
    // reporting an error. Sets empty when there is no tree and no PATH was given.
    CFolderInfo* Folder(const std::optional<std::string>& path, bool& empty);

private:
    // A text holding names or paths for err, shown safely on a terminal.
    std::string ErrText(std::string_view bytes) const;

    FILE* m_out;
    FILE* m_err;
    bool m_bOutTerminal;
    bool m_bErrTerminal;
    QdxReading m_reading;
    CCatalogLoad m_load;
    CCatalogSource m_stream;
    std::string m_strStreamPath;  // a stream read aside: the name it was given
    std::string m_strStreamCopy;  // and the path of its copy
    std::string m_buffer;
};
