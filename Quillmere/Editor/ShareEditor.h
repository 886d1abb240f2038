#pragma once

#include "ServerBrowser.h"

#include <ShareDraft.h>
#include <ShareSpec.h>

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AddressBar;
class PartsStrip;
class ProtocolSwitch;
class QCheckBox;
class QLineEdit;
class QPushButton;
class Reveal;
class ShareStore;
class SignalLine;
class StationList;
class StatusLine;
class ThemedLabel;
struct DiscoveredServer;

// The sheet in which a line is added or edited: the address with its parsed parts and
// protocol switch, the name, the password (kept only in the keyring), the switches, and
// the servers found nearby. Saving goes through the store; "Save & Connect" connects the
// saved line 0.2 s after the sheet has closed.
class ShareEditor : public QDialog
{
    Q_OBJECT

public:
    // `browser` lists the nearby servers; by default the desktop's own.
    ShareEditor(ShareStore &store, const std::optional<ShareSpec> &original, QWidget *parent = nullptr,
                std::unique_ptr<ServerBrowser> browser = {});
    ~ShareEditor() override;

    // Set while an editor is open in demo mode: types a text into its address field, for
    // the scripted demo and the snapshot mode.
    static std::function<void(const QString &text)> demoTyping;

    const std::optional<ShareSpec> &original() const { return m_original; }
    const ShareDraft &draft() const { return m_draft; }
    // Whether the keyring holds a password for the server, user and protocol typed now.
    bool hadPassword() const { return m_hadPassword; }

    // Saves the draft when it is ready and closes; with `connect` also connects the line.
    void commit(bool connect);

    // The parts a user sees, for the tests that drive the sheet.
    QString title() const;
    AddressBar *addressBar() const { return m_addressBar; }
    PartsStrip *parts() const { return m_parts; }
    StatusLine *statusLine() const { return m_status; }
    SignalLine *preview() const { return m_preview; }
    ProtocolSwitch *protocolSwitch() const { return m_protocols; }
    QLineEdit *nameField() const { return m_name; }
    QWidget *passwordRow() const { return m_passwordRow; }
    // The place of the password row, which opens and closes with it.
    Reveal *passwordReveal() const { return m_passwordReveal; }
    QLineEdit *passwordField() const { return m_password; }
    QCheckBox *askEveryTimeBox() const { return m_askEveryTime; }
    ThemedLabel *passwordNote() const { return m_passwordNote; }
    QCheckBox *keepConnectedBox() const { return m_keepConnected; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveConnectButton() const { return m_saveConnect; }
    StationList *stations() const { return m_stations; }

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Whom the keyring is asked about: the typed server, user and protocol.
    struct Identity
    {
        QString host;
        QString user;
        QString proto;
        bool operator==(const Identity &) const = default;
    };

    QWidget *buildForm();
    QWidget *buildAddressGroup();
    QWidget *buildFields();
    QWidget *buildButtons();
    QWidget *row(const QString &title, QWidget *content, int kickerDrop);

    void populate();
    void setAddress(const QString &address, bool focusField);
    void pick(const DiscoveredServer &server);
    void located(quint64 ask, const std::optional<DiscoveredServer> &server);
    void endPick(const QString &problem);
    void refresh();
    void noteInput();
    void refreshPasswordPrompt();
    void showPasswordRow(bool shown);
    void checkKeyring();
    void syncServers();

    ShareStore &m_store;
    const std::optional<ShareSpec> m_original;
    std::unique_ptr<ServerBrowser> m_browser;
    ShareDraft m_draft;
    bool m_hadPassword = false;
    // The identity last asked about (none: the address did not parse), once asked.
    std::optional<std::optional<Identity>> m_checkedIdentity;
    quint64 m_keyringAsk = 0;
    bool m_populated = false;
    bool m_committed = false;
    // A picked server, while where it lives is asked afresh: the pick is made with the
    // answer, unless the address changes first. With the widget that had the focus when it
    // was picked.
    struct AwaitedPick
    {
        QString id;
        QString name;
        quint64 ask = 0;
        QPointer<QWidget> focus;
    };
    std::optional<AwaitedPick> m_awaitedPick;
    quint64 m_picks = 0;
    // Why the last pick wrote no address, until the address changes or another pick.
    std::optional<QString> m_pickProblem;

    AddressBar *m_addressBar = nullptr;
    SignalLine *m_preview = nullptr;
    PartsStrip *m_parts = nullptr;
    StatusLine *m_status = nullptr;
    ProtocolSwitch *m_protocols = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_passwordRow = nullptr;
    Reveal *m_passwordReveal = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_askEveryTime = nullptr;
    ThemedLabel *m_passwordNote = nullptr;
    QCheckBox *m_keepConnected = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveConnect = nullptr;
    ThemedLabel *m_title = nullptr;
    StationList *m_stations = nullptr;
};
