// How fast the windows show big catalogs, on the offscreen platform:
//   tree     - a 1,000,000-entry catalog has been read: ID_LOAD_FINISHED's refresh of the
//              views until the main window has been painted;
//   list     - selecting a folder of 100,000 files until the window has been painted;
//   results  - a search with about 1,000,000 hits has ended: the result view's refill
//              until the window has been painted;
//   sort     - a click on a column title of that 100,000-file list (name, date, size,
//              each ascending) until the window has been painted.
// Each is run several times; the median and the range are printed, in milliseconds.
//
// viewer_windows_timing [runs] [scratch folder]

#include "FileListView.h"
#include "FolderInfo.h"
#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "QtClipboard.h"
#include "QuorrinApp.h"
#include "QuorrinDoc.h"
#include "SearchResultModel.h"
#include "SearchResultView.h"
#include "SyntheticTree.h"
#include "ViewerIds.h"
#include "ViewerPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
class CQuietPrompts : public IViewerPrompts {
public:
    Answer MessageBox(QWidget*, const QString&, const QString& text, Buttons, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return Answer::ANSWER_OK;
    }
    void Beep(BeepKind) override {}
    bool PickOpenFile(QWidget*, QString&) override { return false; }
    bool PickSaveFile(QWidget*, QString&) override { return false; }
};

void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-8s median %8.1f ms   min %8.1f   max %8.1f   (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
    std::fflush(stdout);
}

double Time(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

void WaitLoaded(CQuorrinApp& app)
{
    while (app.IsBusy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

CFolderInfo* FolderWithMostFiles(CFolderInfo& root)
{
    CFolderInfo* best = &root;
    std::vector<CFolderInfo*> stack{&root};
    while (!stack.empty()) {
        CFolderInfo* f = stack.back();
        stack.pop_back();
        if (f->m_files.size() > best->m_files.size())
            best = f;
        for (auto& c : f->m_subFolders)
            stack.push_back(c.get());
    }
    return best;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/timing-XXXXXX" : QString());
    QApplication qapp(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    QApplication::setOrganizationName("Quorrin");
    QApplication::setApplicationName("Quorrin");

    const std::string wide = (scratch.path() + "/wide.qdx").toStdString();
    const std::string big = (scratch.path() + "/big.qdx").toStdString();
    CTreeShape shape;
    shape.m_entries = 1000000;
    std::printf("catalog of %lld entries\n", (long long)WriteSyntheticCatalog(big, shape));
    CTreeShape wideShape;
    wideShape.m_entries = 1000000;
    wideShape.m_filesPerFolder = 100000;
    wideShape.m_subFoldersPerFolder = 9;
    WriteSyntheticCatalog(wide, wideShape);

    CQuietPrompts prompts;
    CQtClipboard clipboard;
    CQuorrinApp app(prompts, clipboard);
    app.Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(0)});
    if (!app.InitInstance({"Quorrin"}))
        return 1;
    CMainFrame& frame = *app.MainFrame();
    QApplication::processEvents();

    // The tree after a load: the refresh that ID_LOAD_FINISHED does, and the paint.
    std::vector<double> tree, list, results, load;
    for (int i = 0; i < runs; ++i) {
        load.push_back(Time([&] {
            app.OpenDocumentFile(QString::fromStdString(big));
            WaitLoaded(app);
        }));
        tree.push_back(Time([&] {
            app.Doc().UpdateAllViews(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
            frame.LeftView()->expand(frame.LeftView()->model()->index(0, 0));
            frame.repaint();
        }));
    }
    Report("load", load);
    Report("tree", tree);

    // About 1,000,000 hits: every name holds an underscore.
    std::atomic<bool> cancel{false};
    std::vector<double> walk;
    for (int i = 0; i < runs; ++i) {
        frame.SearchView()->OnSearchStarting();
        walk.push_back(
            Time([&] { app.Doc().RunSearch(u"_", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, cancel); }));
        results.push_back(Time([&] {
            app.Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
            frame.repaint();
        }));
    }
    std::printf("hits: %d rows\n", frame.SearchView()->model()->rowCount());
    Report("walk", walk);
    Report("results", results);

    app.OpenDocumentFile(QString::fromStdString(wide));
    WaitLoaded(app);
    CFolderInfo* folder = FolderWithMostFiles(*app.Doc().m_pRootFolder);
    std::printf("folder of %zu files\n", folder->m_files.size());
    for (int i = 0; i < runs; ++i) {
        frame.LeftView()->clearSelection();
        app.Doc().m_pCurrentFolder = nullptr;
        QApplication::processEvents();
        list.push_back(Time([&] {
            frame.LeftView()->selectionModel()->setCurrentIndex(frame.LeftView()->Model()->IndexOf(folder),
                                                                QItemSelectionModel::ClearAndSelect);
            frame.repaint();
        }));
    }
    std::printf("listed: %d rows\n", frame.ListView()->model()->rowCount());
    Report("list", list);

    const char* sortNames[] = {"sortname", "sortdate", "sortsize"};
    for (int column = 0; column < 3; ++column) {
        std::vector<double> sorted;
        for (int i = 0; i < runs; ++i) {
            frame.ListView()->RestoreStoredOrder();
            frame.repaint();
            sorted.push_back(Time([&] {
                frame.ListView()->ClickColumnTitle(column);
                frame.repaint();
            }));
        }
        Report(sortNames[column], sorted);
    }
    frame.ListView()->RestoreStoredOrder();
    frame.close();
    return 0;
}
