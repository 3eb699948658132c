#include "QdxCatalogCommands.h"

#include "CatalogStream.h"

#include <cstdint>

namespace {
void PrintInfo(FILE* out, const CCatalogHeader& header, int64_t folders, int64_t files, uint64_t bytes)
{
    std::fprintf(out, "folder total: %lld\n", (long long)header.m_folderTotal);
    std::fprintf(out, "file total: %lld\n", (long long)header.m_fileTotal);
    std::fprintf(out, "folders read: %lld\n", (long long)folders);
    std::fprintf(out, "files read: %lld\n", (long long)files);
    std::fprintf(out, "total bytes: %llu\n", (unsigned long long)bytes);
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
        const CStreamOutcome read = CheckCatalog(path);
        if (read.m_status != LoadStatus::loaded)
            return session.FailReading(path, read.m_status, read.m_strMessage);
        PrintInfo(session.Out(), read.m_header, read.m_loadedFolders, read.m_loadedFiles, read.m_totalBytes);
        return QDX_EXIT_OK;
    }
    if (!session.Load(path))
        return QDX_EXIT_ERROR;
    const CCatalogLoad& load = session.Loaded();
    const CFolderInfo* root = load.m_pRoot.get();
    PrintInfo(session.Out(), load.m_header, load.m_loadedFolders, load.m_loadedFiles,
              root ? uint64_t(root->m_totalSize) : 0);
    return QDX_EXIT_OK;
}
