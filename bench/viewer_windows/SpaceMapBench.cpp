// The space map's figures on a big catalog, offscreen, in device pixels of 1280 x 800:
//   first   - the map of the top folder in a new widget, laid out, rendered and grabbed,
//             with the list of the folder's entries filled;
//   resize  - the same widget made 1200 x 760 and grabbed again;
//   zoom    - the map and list of the smallest folder whose subtree holds at least 100,000
//             entries;
//   flat    - the same for a folder of 100,000 files of its own (made here), which the
//             layout and the list read one by one;
//   memory  - what the widget and the list take with the top folder laid out (the heap's
//             growth), per entry of the catalog.
// Each time is the median of several runs. One line per figure: NAME VALUE UNIT.
//
// space_map_bench CATALOG [runs]

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "SpaceListModel.h"
#include "SpaceMapWidget.h"

#include <QApplication>
#include <QPixmap>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Step> double Milliseconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The smallest folder whose subtree's entries (folders and files) are at least wanted.
const CFolderInfo* FolderNear(const CFolderInfo& root, int64_t wanted)
{
    const CFolderInfo* best = &root;
    std::vector<const CFolderInfo*> stack{&root};
    while (!stack.empty()) {
        const CFolderInfo* f = stack.back();
        stack.pop_back();
        const int64_t entries = f->m_folderCount + f->m_fileCount;
        if (entries >= wanted && entries < best->m_folderCount + best->m_fileCount)
            best = f;
        for (const CFolderLink& c : f->m_subFolders)
            stack.push_back(c.get());
    }
    return best;
}
// A folder of n files with sizes spread over six orders of magnitude.
std::unique_ptr<CFolderInfo> FlatFolder(size_t n)
{
    auto folder = std::make_unique<CFolderInfo>();
    folder->ReserveFiles(n);
    uint64_t x = 88172645463325252ull;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        CFileInfo file;
        const uint64_t size = (x % 1000) * (uint64_t{1} << (x >> 60) % 20);
        file.m_findData.nFileSizeLow = uint32_t(size);
        file.m_findData.nFileSizeHigh = uint32_t(size >> 32);
        const std::string name = "file_" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : i % 3 == 1 ? ".mp3" : ".txt");
        file.m_findData.names = folder->Arena().Add(std::u16string(name.begin(), name.end()), {});
        folder->AddFile(file);
        folder->m_totalSize += int64_t(size);
    }
    folder->m_fileCount = int64_t(n);
    return folder;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: space_map_bench CATALOG [runs]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    CCatalogLoad load = LoadCatalog(argv[1]);
    if (!load.m_pRoot) {
        std::fprintf(stderr, "space_map_bench: cannot load %s\n", argv[1]);
        return 2;
    }
    const CFolderInfo& root = *load.m_pRoot;
    const int64_t entries = 1 + root.m_folderCount + root.m_fileCount;
    std::printf("entries %lld\n", (long long)entries);

    const auto show = [](CSpaceMapWidget& map, CSpaceListModel& list, const CFolderInfo& folder) {
        map.SetFolder(&folder);
        list.SetFolder(&folder);
        (void)map.grab();
    };
    std::vector<double> first, resize, zoom, flat;
    const std::unique_ptr<CFolderInfo> flatFolder = FlatFolder(100000);
    const CFolderInfo* near = FolderNear(root, 100000);
    size_t nodes = 0;
    for (int i = 0; i < runs; ++i) {
        CSpaceMapWidget map;
        CSpaceListModel list;
        map.resize(1280, 800);
        first.push_back(Milliseconds([&] { show(map, list, root); }));
        nodes = map.Layout().Nodes().size();
        resize.push_back(Milliseconds([&] {
            map.resize(1200, 760);
            (void)map.grab();
        }));
        map.resize(1280, 800);
        zoom.push_back(Milliseconds([&] { show(map, list, *near); }));
        flat.push_back(Milliseconds([&] { show(map, list, *flatFolder); }));
    }
    size_t extra = 0;
    {
        const size_t before = HeapInUse();
        auto map = std::make_unique<CSpaceMapWidget>();
        CSpaceListModel list;
        map->resize(1280, 800);
        show(*map, list, root);
        extra = HeapInUse() - before;
    }
    std::printf("nodes %zu\n", nodes);
    std::printf("zoom_entries %lld\n", static_cast<long long>(near->m_folderCount) + near->m_fileCount + 1);
    std::printf("first %.1f ms\n", Median(first));
    std::printf("resize %.1f ms\n", Median(resize));
    std::printf("zoom %.1f ms\n", Median(zoom));
    std::printf("flat %.1f ms\n", Median(flat));
    std::printf("memory %zu bytes\n", extra);
    std::printf("per_entry %.2f bytes\n", double(extra) / double(entries));
    return 0;
}
