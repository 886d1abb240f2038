#pragma once

#include <QObject>
#include <QString>

class QuillmereApp;
class ShareStore;

// The launch sequence and the answer to a second launch.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    AppDelegate(QuillmereApp &app, ShareStore &store, QObject *parent = nullptr);

    // Runs once, on the main thread: a developer mode when one is asked for, otherwise the
    // tray, the engine and, on first use, the manager window.
    void applicationDidFinishLaunching();
    // Another launch: the manager window on its last page, brought forward with the
    // launch's activation token where it had one.
    void reopen(const QString &activationToken = QString());

private:
    QuillmereApp &m_app;
    ShareStore &m_store;
};
