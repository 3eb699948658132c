/*
 * Prints the files directly in one folder of a catalog, one line each: name, write time and size
 * in KB, separated by tabs.
 */
#include "QdxCatalogCommands.h"

#include "FileListText.h"

#include <string>

int RunQdxLs(CQdxSession& session, CQdxArguments& args)
{
    if (!session.ReadStreamOnce(args.positional[0]) || !session.Load(args.positional[0]))
        return QDX_EXIT_ERROR;
    if (args.positional.size() > 2)
        return session.Usage("too many arguments");
    bool empty;
    const CFolderInfo* folder = session.Folder(args.Path(), empty);
    // No folder with empty set means there is nothing to list, which succeeds without output;
    // otherwise the lookup failed.
    if (!folder)
        return empty ? QDX_EXIT_OK : QDX_EXIT_ERROR;
    std::u16string tail;
    for (const CFileInfo& file : folder->m_files) {
        tail.assign(u"\t");
        tail += FormatFileDate(file.m_findData.ftLastWriteTime);
        tail += u'\t';
        tail += FormatSizeKB(file.GetSize());
        session.Line(file.m_findData.cFileName(), tail);
    }
    return QDX_EXIT_OK;
}
