/*
 * Runs the whole application inside the test process and drives it through its main window. SetUp
 * starts it with cleared settings, and TearDown closes and destroys it. Load returns once the
 * application is idle and its window active again, so commands, keys and folder selections belong
 * after it. The helpers share m_pApp and work only between Start and Stop. Their ASSERT checks
 * leave just the helper, and the calling test runs on.
 */
#include "ViewerFixture.h"

#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QTest>

#include <chrono>

void CViewerTest::SetUp()
{
    // Cleared here and not in Start, so a test that calls Stop and Start again keeps what the
    // first run saved.
    QSettings().clear();
    Start();
}

void CViewerTest::TearDown() { Stop(); }

void CViewerTest::Start()
{
    m_pApp = std::make_unique<CQuorrinApp>(m_prompts, m_clipboard);
    m_pApp->Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(1)});
    ASSERT_TRUE(m_pApp->InitInstance({QStringLiteral("Quorrin")}));
    // Keys reach the window's shortcuts, and focus changes register, only in the active window.
    QApplication::setActiveWindow(m_pApp->MainFrame());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pApp->MainFrame()));
}

void CViewerTest::Stop()
{
    // Lets TearDown follow a test that has already stopped the application itself.
    if (!m_pApp)
        return;
    m_pApp->MainFrame()->close();
    m_pApp.reset();
}

void CViewerTest::Load(const std::string& path)
{
    ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(path)));
    // Opening goes on after OpenDocumentFile returns; qWaitFor keeps handling events until it is
    // done.
    ASSERT_TRUE(WaitIdle());
    // The load progress dialog took the activation while it showed.
    QApplication::setActiveWindow(m_pApp->MainFrame());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pApp->MainFrame()));
}

bool CViewerTest::WaitIdle(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_pApp->IsBusy(); }, timeoutMs);
}

std::string CViewerTest::ExampleCatalog()
{
    std::string path = m_dir / "example.qdx";
    StoreExampleCatalog(path);
    return path;
}

QString CViewerTest::Clipboard() const { return QGuiApplication::clipboard()->text(); }

void CViewerTest::SetClipboard(const QString& text) const { QGuiApplication::clipboard()->setText(text); }

bool CViewerTest::Route(uint32_t id) const { return m_pApp->MainFrame()->RouteCommand(id); }

bool CViewerTest::Enabled(uint32_t id) const { return m_pApp->MainFrame()->IsCommandEnabled(id); }

void CViewerTest::SelectFolder(const QStringList& names) const
{
    CLeftView* tree = Frame().LeftView();
    QModelIndex index = tree->model()->index(0, 0);
    for (const QString& name : names) {
        const int rows = tree->model()->rowCount(index);
        QModelIndex found;
        for (int r = 0; r < rows && !found.isValid(); ++r) {
            const QModelIndex child = tree->model()->index(r, 0, index);
            // Compares only the part before " : ", so "Docs : 4 / 0.0MB" is still found as "Docs"
            // while counts are shown.
            if (child.data().toString().section(QStringLiteral(" : "), 0, 0) == name)
                found = child;
        }
        ASSERT_TRUE(found.isValid()) << name.toStdString();
        index = found;
    }
    // With no names given, this selects the top item.
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void CViewerTest::Drop(const QList<QUrl>& urls) const
{
    QMimeData mime;
    mime.setUrls(urls);
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pApp->MainFrame(), &enter);
    // If the entry is refused, no drop is sent.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pApp->MainFrame(), &drop);
}

void CViewerTest::DropFiles(std::initializer_list<std::string> paths) const
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    Drop(urls);
}
