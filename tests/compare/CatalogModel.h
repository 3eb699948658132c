#pragma once
// A catalog's content as plain maps, for the comparison tests: random trees, random edits
// of them (add, remove, change, move, rename a folder), the catalog of a model
// (with each folder's entries in a shuffled order, as a scan leaves them) and the flat
// map path -> record that the oracle compares.

#include "FolderInfo.h"
#include "TestTree.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace catalogmodel {

struct MFile {
    uint64_t size = 0;
    uint64_t writeTime = 0;
    uint64_t creationTime = 0;
    uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
    bool operator==(const MFile&) const = default;
};

struct MFolder {
    std::map<std::u16string, MFile> files;
    std::map<std::u16string, MFolder> folders;
    uint32_t attributes = FILE_ATTRIBUTE_DIRECTORY;
};

// Names that sort in telling ways: case, a supplementary character (after U+FFxx in code
// point order, before it in code units), half-width katakana, a space and a dot (below
// the separator's rank in byte order), a control character.
inline const std::vector<std::u16string>& Arena()
{
    static const std::vector<std::u16string> names = {
        u"a", u"B", u"b", u"a b", u"a.txt", u"写真", u"ｶﾞｿﾞｳ", u"\U0001D11E", u"\uFF21", u"x\u0001y", u"zz", u"資料",
    };
    return names;
}

class CRandomCatalogs {
public:
    explicit CRandomCatalogs(unsigned seed) : m_rng(seed) {}

    MFolder Tree(int folders, int files)
    {
        MFolder root;
        for (int i = 0; i < folders; ++i) {
            MFolder& parent = PickFolder(root);
            parent.folders.try_emplace(Name());
        }
        for (int i = 0; i < files; ++i)
            PickFolder(root).files.try_emplace(Name(), RandomFile());
        return root;
    }

    // count random edits of every kind.
    void Edit(MFolder& root, int count)
    {
        for (int i = 0; i < count; ++i) {
            switch (m_rng() % 8) {
            case 0:  // add a file
                PickFolder(root).files.try_emplace(Name(), RandomFile());
                break;
            case 1:  // remove a file
                if (MFolder& f = PickFolder(root); !f.files.empty())
                    f.files.erase(PickKey(f.files));
                break;
            case 2:  // change a size
                if (MFolder& f = PickFolder(root); !f.files.empty())
                    f.files[PickKey(f.files)].size += 1 + m_rng() % 1000;
                break;
            case 3:  // change a write time
                if (MFolder& f = PickFolder(root); !f.files.empty())
                    f.files[PickKey(f.files)].writeTime += 10000000;
                break;
            case 4: {  // move a file to another folder, keeping its name
                MFolder& from = PickFolder(root);
                MFolder& to = PickFolder(root);
                if (from.files.empty() || &from == &to)
                    break;
                const std::u16string name = PickKey(from.files);
                if (to.files.try_emplace(name, from.files[name]).second)
                    from.files.erase(name);
                break;
            }
            case 5: {  // rename a folder
                MFolder& parent = PickFolder(root);
                if (parent.folders.empty())
                    break;
                const std::u16string name = PickKey(parent.folders);
                const std::u16string to = Name();
                if (parent.folders.count(to) == 0) {
                    MFolder moved = std::move(parent.folders[name]);
                    parent.folders.erase(name);
                    parent.folders.emplace(to, std::move(moved));
                }
                break;
            }
            case 6:  // add or remove a folder
                if (MFolder& f = PickFolder(root); !f.folders.empty() && m_rng() % 2)
                    f.folders.erase(PickKey(f.folders));
                else
                    f.folders.try_emplace(Name());
                break;
            default:  // attributes or creation time only
                if (MFolder& f = PickFolder(root); !f.files.empty()) {
                    MFile& file = f.files[PickKey(f.files)];
                    if (m_rng() % 2)
                        file.attributes ^= FILE_ATTRIBUTE_HIDDEN;
                    else
                        file.creationTime += 1;
                }
                break;
            }
        }
    }

    // The model as a catalog, each folder's entries in a shuffled order.
    void Store(const MFolder& root, const std::string& path)
    {
        testtree::CTestTree tree;
        std::vector<std::pair<const MFolder*, CFolderInfo*>> stack{{&root, &tree.Root()}};
        while (!stack.empty()) {
            auto [model, folder] = stack.back();
            stack.pop_back();
            for (const auto* f : Shuffled(model->folders)) {
                CFolderInfo& child = tree.AddFolder(*folder, f->first);
                child.m_findData.dwFileAttributes = f->second.attributes;
                stack.emplace_back(&f->second, &child);
            }
            for (const auto* f : Shuffled(model->files)) {
                CFileInfo& file = tree.AddFile(*folder, f->first, f->second.size, f->second.writeTime);
                file.m_findData.dwFileAttributes = f->second.attributes;
                file.m_findData.ftCreationTime = FILETIME::FromValue(f->second.creationTime);
            }
        }
        tree.Store(path);
    }

    std::mt19937& Rng() { return m_rng; }

private:
    std::u16string Name() { return Arena()[m_rng() % Arena().size()]; }

    MFile RandomFile()
    {
        MFile f;
        f.size = m_rng() % 5000;
        f.writeTime = 133000000000000000ull + uint64_t(m_rng() % 1000) * 10000000ull;
        f.creationTime = f.writeTime;
        return f;
    }

    // A random folder: a walk down from the root that stops anywhere.
    MFolder& PickFolder(MFolder& root)
    {
        MFolder* f = &root;
        while (!f->folders.empty() && m_rng() % 3 != 0) {
            auto it = f->folders.begin();
            std::advance(it, m_rng() % f->folders.size());
            f = &it->second;
        }
        return *f;
    }

    template <typename Map> std::u16string PickKey(const Map& map)
    {
        auto it = map.begin();
        std::advance(it, m_rng() % map.size());
        return it->first;
    }

    template <typename Map> std::vector<const typename Map::value_type*> Shuffled(const Map& map)
    {
        std::vector<const typename Map::value_type*> items;
        for (const auto& item : map)
            items.push_back(&item);
        std::shuffle(items.begin(), items.end(), m_rng);
        return items;
    }

    std::mt19937 m_rng;
};

// A flat view: "\a\b" for a file, "\a\" for a folder (with its byte total as size).
struct MEntry {
    bool folder = false;
    MFile record;
};

inline uint64_t Flatten(const MFolder& folder, const std::u16string& path, std::map<std::u16string, MEntry>& out)
{
    uint64_t total = 0;
    for (const auto& [name, file] : folder.files) {
        out[path + name] = {false, file};
        total += file.size;
    }
    for (const auto& [name, child] : folder.folders)
        total += Flatten(child, path + name + u'\\', out);
    MEntry self{true, {}};
    self.record.size = total;
    self.record.attributes = folder.attributes;
    out[path] = self;
    return total;
}

inline std::map<std::u16string, MEntry> Flat(const MFolder& root)
{
    std::map<std::u16string, MEntry> out;
    Flatten(root, u"\\", out);
    return out;
}

}  // namespace catalogmodel
