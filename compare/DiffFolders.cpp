#include "DiffFolders.h"

#include <string_view>

namespace {
// The folder path an entry lies in: everything up to the last "\" before its own name.
std::u16string_view FolderOf(std::u16string_view path)
{
    if (path.size() <= 1)
        return path;  // the top folder lies in itself
    const std::u16string_view own = path.back() == u'\\' ? path.substr(0, path.size() - 1) : path;
    return path.substr(0, own.rfind(u'\\') + 1);
}

// The child of folder named name, made when missing. Entries come in path order, so the
// child wanted is nearly always the last one made.
CDiffFolder& Child(CDiffFolder& folder, std::u16string_view name)
{
    if (!folder.children.empty() && folder.children.back()->name == name)
        return *folder.children.back();
    for (const auto& child : folder.children)
        if (child->name == name)
            return *child;
    auto child = std::make_unique<CDiffFolder>();
    child->name = name;
    child->path = folder.path;
    child->path += name;
    child->path += u'\\';
    child->parent = &folder;
    child->row = int(folder.children.size());
    folder.children.push_back(std::move(child));
    return *folder.children.back();
}

void Count(CDiffFolder* folder, DiffKind kind)
{
    for (; folder; folder = folder->parent) {
        switch (kind) {
        case DiffKind::added:
            ++folder->added;
            break;
        case DiffKind::removed:
            ++folder->removed;
            break;
        case DiffKind::changed:
            ++folder->changed;
            break;
        case DiffKind::moved:
            ++folder->moved;
            break;
        case DiffKind::content:
            ++folder->content;
            break;
        }
    }
}
}  // namespace

std::unique_ptr<CDiffFolder> BuildDiffFolders(const std::vector<CDiffEntry>& entries)
{
    auto root = std::make_unique<CDiffFolder>();
    root->path = u"\\";
    CDiffFolder* last = root.get();  // the folder of the entry before: the next one is often there too
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::u16string_view folderPath = FolderOf(entries[i].path);
        if (last->path != folderPath) {
            last = root.get();
            for (size_t pos = 1; pos < folderPath.size();) {
                const size_t end = folderPath.find(u'\\', pos);
                last = &Child(*last, folderPath.substr(pos, end - pos));
                pos = end + 1;
            }
        }
        last->entries.push_back(i);
        Count(last, entries[i].kind);
    }
    return root;
}
