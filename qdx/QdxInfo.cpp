/*
 * Prints a catalog's totals and the extras of its extension block. The session's reading mode
 * picks one of two paths, a streamed check or a loaded tree, and both end in the same two print
 * steps, so the lines have the same form either way. Nothing is printed to out until the reading
 * has succeeded.
 */
#include "QdxCatalogCommands.h"

#include "CatalogStream.h"
#include "NameCodec.h"
#include "TerminalText.h"

#include <cstdint>
#include <string>

namespace {
// The totals come from the header and the read counts from the caller's reading, so a difference
// between them shows in the output.
void PrintInfo(FILE* out, const CCatalogHeader& header, int64_t folders, int64_t files, uint64_t bytes)
{
    std::fprintf(out, "folder total: %lld\n", (long long)header.m_folderTotal);
    std::fprintf(out, "file total: %lld\n", (long long)header.m_fileTotal);
    std::fprintf(out, "folders read: %lld\n", (long long)folders);
    std::fprintf(out, "files read: %lld\n", (long long)files);
    std::fprintf(out, "total bytes: %llu\n", (unsigned long long)bytes);
}

// The extension block's facts, a line each ("volume KEY: VALUE"), and the hash coverage.
// The facts come from the file: their control characters are always shown escaped, so
// that each stays one line and none can steer a terminal. A block whose extras are not
// used gives its warning on err instead.
void PrintExtras(CQdxSession& session, const CBlockContents& block)
{
    // An empty text means the extras can be used. Otherwise neither facts nor coverage are
    // printed, and the exit status stays that of a good reading, since nothing is returned to the
    // caller.
    if (const std::u16string_view warning = BlockWarningText(block.m_verdict); !warning.empty()) {
        const std::string text = "qdx: " + TerminalBytes(EncodeNativeName(warning)) + "\n";
        std::fwrite(text.data(), 1, text.size(), session.Err());
        return;
    }
    if (const auto& facts = block.m_extras.m_facts) {
        for (const auto& [key, value] : facts->m_fields) {
            const std::string line = "volume " + TerminalBytes(key) + ": " + TerminalBytes(value) + "\n";
            std::fwrite(line.data(), 1, line.size(), session.Out());
        }
    }
    if (const auto& c = block.m_coverage) {
        // What is left after the three counted outcomes: of 10 files with 6 hashed, 1 unreadable
        // and 1 changed, 2 are not hashed.
        const uint64_t none = c->m_nFiles - c->m_nHashed - c->m_nUnreadable - c->m_nChanged;
        std::fprintf(session.Out(), "files hashed: %llu\n", (unsigned long long)c->m_nHashed);
        std::fprintf(session.Out(), "files not hashed: %llu\n", (unsigned long long)none);
        std::fprintf(session.Out(), "files unreadable: %llu\n", (unsigned long long)c->m_nUnreadable);
        std::fprintf(session.Out(), "files changed while read: %llu\n", (unsigned long long)c->m_nChanged);
    }
}
}  // namespace

int RunQdxInfo(CQdxSession& session, CQdxArguments& args)
{
    if (args.positional.size() > 1)
        return session.Usage("too many arguments");
    std::string& path = args.positional[0];
    if (!session.ReadStreamOnce(path))
        return QDX_EXIT_ERROR;
    if (session.Reading() != QdxReading::tree) {
        // Coverage has to be asked for here, as PrintExtras prints it from this outcome's block.
        const CStreamOutcome read = CheckCatalog(path, ExtrasWanted::coverage);
        if (read.m_status != LoadStatus::loaded)
            return session.FailReading(path, read.m_status, read.m_strMessage);
        PrintInfo(session.Out(), read.m_header, read.m_loadedFolders, read.m_loadedFiles, read.m_totalBytes);
        PrintExtras(session, read.m_block);
        return QDX_EXIT_OK;
    }
    if (!session.Load(path))
        return QDX_EXIT_ERROR;
    const CCatalogLoad& load = session.Loaded();
    const CFolderInfo* root = load.m_pRoot.get();
    // Without a root folder the byte total is printed as 0.
    PrintInfo(session.Out(), load.m_header, load.m_loadedFolders, load.m_loadedFiles,
              root ? uint64_t(root->m_totalSize) : 0);
    PrintExtras(session, load.m_block);
    return QDX_EXIT_OK;
}
