#include "Snapshot.h"

#include "DeveloperModes.h"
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
// their toasts between them. A step with nothing to capture keeps its waits: the steps
// after it find the views as long settled as in a full run.
class SnapshotRun : public QObject
{
public:
    SnapshotRun(ShareStore &store, const QString &folder, QList<SnapshotStep> steps, std::function<void()> finished)
        : QObject(&store)
        , m_context{store, folder}
        , m_steps(std::move(steps))
        , m_finished(std::move(finished))
    {
    }

    void start() { QTimer::singleShot(0, this, [this] { next(); }); }

private:
    void next()
    {
        if (m_index >= m_steps.size()) {
            if (m_finished)
                m_finished();
            deleteLater();
            return;
        }
        const SnapshotStep &step = m_steps.at(m_index);
        QPointer<QWidget> target = step.prepare ? step.prepare(m_context) : nullptr;
        QTimer::singleShot(step.waitMs, this, [this, target] {
            const SnapshotStep &current = m_steps.at(m_index);
            if (target && !current.file.isEmpty())
                target->grab().save(QDir(m_context.folder).filePath(current.file + QStringLiteral(".png")), "PNG");
            if (current.after)
                current.after(m_context);
            ++m_index;
            QTimer::singleShot(current.afterWaitMs, this, [this] { next(); });
        });
    }

    SnapshotContext m_context;
    QList<SnapshotStep> m_steps;
    std::function<void()> m_finished;
    qsizetype m_index = 0;
};

} // namespace

namespace Snapshot {

bool requested()
{
    return DeveloperModes::isOn(DeveloperModes::snapshot);
}

QString folder()
{
    return DeveloperModes::folder(DeveloperModes::snapshot).value_or(QDir::currentPath());
}

void run(ShareStore &store)
{
    store.loadDemo();
    const QString path = folder();
    QDir().mkpath(path);
    play(store, path, sequence(), [] {
        if (!qEnvironmentVariableIsSet(DeveloperModes::snapshotStay))
            QApplication::quit();
    });
}

void play(ShareStore &store, const QString &folder, QList<SnapshotStep> steps, std::function<void()> finished)
{
    auto *run = new SnapshotRun(store, folder, std::move(steps), std::move(finished));
    run->start();
}

} // namespace Snapshot
