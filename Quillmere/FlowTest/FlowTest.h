#pragma once

#include "ShareSpec.h"

#include <QString>
#include <QStringList>

#include <functional>

class ShareStore;

// The built-in end-to-end self-test: drives the store through the user's flows on its
// demo data and writes a pass/fail report, "flow.txt", into a folder.
class FlowTest
{
public:
    // Receives the exit status: 0 when every check passed, else 1.
    using Exit = std::function<void(int status)>;

    // The self-test on the process-wide store, reporting into the folder named by
    // QUILLMERE_FLOWTEST; ends the process when done. Does nothing without the variable.
    static void run();

    // `store` must hold the demo data already.
    FlowTest(ShareStore &store, const QString &folder, Exit exit);

    // Runs the checks; the store's clock paces the one pause after the first save.
    // Ends in `exit`.
    void flows();

    // "✓ " or "✗ " and the label.
    void step(bool ok, const QString &label);

    // The check lines, an empty line and the summary.
    QString report() const;

    const QStringList &lines() const { return m_lines; }
    int failed() const { return m_failed; }

    static const QString sampleAddress;

private:
    void afterFirstSave();
    void lineChecks();
    bool routeChecks();
    void logChecks();
    void finish();

    ShareStore &m_store;
    QString m_folder;
    Exit m_exit;
    QStringList m_lines;
    int m_failed = 0;
    qsizetype m_countBefore = 0;
    ShareSpec m_line; // saved before check 2; later checks find it by id
};
