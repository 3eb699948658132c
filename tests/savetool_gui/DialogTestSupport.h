#pragma once
// Helpers shared by Brindlet's window tests.

#include "BrindletDlg.h"
#include "BrindletProduct.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

// Controls are found by their ids (the dialogs' IDC_* constants), which they carry as
// object names.
template <class T> T* FindControl(const QWidget& parent, int id) { return parent.findChild<T*>(QString::number(id)); }

inline QLineEdit* Edit(const QWidget& parent, int id) { return FindControl<QLineEdit>(parent, id); }
inline QPushButton* Button(const QWidget& parent, int id) { return FindControl<QPushButton>(parent, id); }

// Spins the event loop until pred holds or timeoutMs passes.
template <class Pred> bool WaitFor(Pred pred, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

inline QSettings BrindletProfile()
{
    return QSettings(QString::fromLatin1(BrindletProduct::PROFILE_ORGANIZATION),
                     QString::fromLatin1(BrindletProduct::PROFILE_APPLICATION));
}

inline void ClearProfile()
{
    QSettings profile = BrindletProfile();
    profile.clear();
    profile.sync();
}

inline void WriteFile(const QString& path, const QByteArray& data = QByteArray("x"))
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small tree: 3 folders and 4 files below root.
inline void MakeSmallTree(const QString& root)
{
    QDir dir;
    dir.mkpath(root + QStringLiteral("/a"));
    dir.mkpath(root + QStringLiteral("/b/日本語"));
    WriteFile(root + QStringLiteral("/top.txt"));
    WriteFile(root + QStringLiteral("/a/one.dat"), QByteArray(1000, 'a'));
    WriteFile(root + QStringLiteral("/b/two.dat"));
    WriteFile(root + QStringLiteral("/b/日本語/三.txt"));
}

// Holds the dialog's worker when the job announces stateText, until Release() or until the
// dialog starts stopping the job (or 30 s pass, so a broken test cannot hang). The hook
// shares its flags, so it stays valid whatever is destroyed first.
class CWorkerHold {
public:
    CWorkerHold(CBrindletDlg& dlg, const char* stateText) : m_pFlags(std::make_shared<CFlags>())
    {
        CBrindletDlg* pDlg = &dlg;  // the dialog joins its worker before it goes
        std::shared_ptr<CFlags> pFlags = m_pFlags;
        CSaveToolTestOptions options;
        options.m_workerHook = [pDlg, pFlags, stateText](const char* text) {
            if (std::strcmp(text, stateText) != 0)
                return;
            pFlags->m_bHeld.store(true);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!pFlags->m_bRelease.load() && !pDlg->IsStopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        dlg.SetTestOptions(std::move(options));
    }
    bool IsHeld() const { return m_pFlags->m_bHeld.load(); }
    void Release() { m_pFlags->m_bRelease.store(true); }

private:
    struct CFlags {
        std::atomic<bool> m_bHeld{false};
        std::atomic<bool> m_bRelease{false};
    };
    std::shared_ptr<CFlags> m_pFlags;
};

// The folder's entries, hidden ones included (the job's temporary is hidden).
inline QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
