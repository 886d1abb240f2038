#include "Snapshot.h"

#include "SnapshotContext.h"
#include "SnapshotStep.h"

#include <ShareStore.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Runs the steps one after another on the event loop, so views lay out, animate and show
// their toasts between them.
class SnapshotRun : public QObject
{
public:
    SnapshotRun(ShareStore &store, const QString &folder)
        : QObject(&store)
        , m_context{store, folder}
        , m_steps(Snapshot::sequence())
    {
    }

    void start() { QTimer::singleShot(0, this, [this] { next(); }); }

private:
    void next()
    {
        if (m_index >= m_steps.size()) {
            finish();
            return;
        }
        const SnapshotStep &step = m_steps.at(m_index);
        QPointer<QWidget> target = step.prepare ? step.prepare(m_context) : nullptr;
        if (!target) {
            afterStep(step, false);
            return;
        }
        QTimer::singleShot(step.waitMs, this, [this, target] {
            const SnapshotStep &current = m_steps.at(m_index);
            if (target && !current.file.isEmpty())
                target->grab().save(QDir(m_context.folder).filePath(current.file + QStringLiteral(".png")), "PNG");
            afterStep(current, true);
        });
    }

    void afterStep(const SnapshotStep &step, bool captured)
    {
        if (step.after)
            step.after(m_context);
        ++m_index;
        QTimer::singleShot(captured ? step.afterWaitMs : 0, this, [this] { next(); });
    }

    void finish()
    {
        if (!qEnvironmentVariableIsSet("QUILLMERE_SNAPSHOT_STAY"))
            QApplication::quit();
    }

    SnapshotContext m_context;
    QList<SnapshotStep> m_steps;
    qsizetype m_index = 0;
};

} // namespace

namespace Snapshot {

bool requested()
{
    return qEnvironmentVariableIsSet("QUILLMERE_SNAPSHOT_DIR");
}

QString folder()
{
    const QString value = qEnvironmentVariable("QUILLMERE_SNAPSHOT_DIR");
    return value.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(value);
}

void run(ShareStore &store)
{
    // The desktop's settings are read from memory for the run: the settings backend would
    // otherwise write its cache under the user's folders.
    qputenv("GSETTINGS_BACKEND", "memory");
    store.loadDemo();
    const QString path = folder();
    QDir().mkpath(path);
    auto *run = new SnapshotRun(store, path);
    run->start();
}

} // namespace Snapshot
