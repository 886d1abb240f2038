/*
 * A dialog for adding a share line, or editing one, with the form on the left and a station list
 * fed by a ServerBrowser on the right. Every edit goes into `m_draft`. `refresh()` then rederives
 * the parts strip, status, preview, protocol marks, station highlight, password row and save
 * buttons through AddressParts::of, and finishes with the input flag and the keyring check.
 * Picking a station asks the browser to locate it, and a counter ties each answer to its pick, so
 * only the latest pick can write the address. The keyring check uses the same scheme. `commit`
 * stores the spec and the password, accepts the dialog, and can mount the share shortly
 * afterwards.
 */
#include "ShareEditor.h"

#include "AddressBar.h"
#include "AddressParts.h"
#include "AvahiServerBrowser.h"
#include "DemoAnchors.h"
#include "EditorTexts.h"
#include "Hairline.h"
#include "Kicker.h"
#include "LineMark.h"
#include "Motion.h"
#include "Reveal.h"
#include "PartsStrip.h"
#include "PlainText.h"
#include "ProtocolSwitch.h"
#include "SheetButton.h"
#include "SheetHost.h"
#include "ScrollToFocus.h"
#include "ShareStore.h"
#include "SignalLine.h"
#include "StationList.h"
#include "StatusLine.h"
#include "SymbolGlyph.h"
#include "Theme.h"
#include "ThemedLabel.h"
#include "ThemedPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int sheetWidth = 740;
constexpr int sheetHeight = 520;
constexpr int formWidth = 503;
constexpr int stationsWidth = 236;
constexpr int formInset = 22;

} // namespace

// A static hook that is set while a demo-mode editor is shown and cleared when it is hidden.
// Calling it writes text into the address as if it had been typed.
std::function<void(const QString &text)> ShareEditor::demoTyping;

ShareEditor::ShareEditor(ShareStore &store, const std::optional<ShareSpec> &original, QWidget *parent,
                         std::unique_ptr<ServerBrowser> browser)
    : QDialog(parent)
    , m_store(store)
    , m_original(original)
    , m_browser(std::move(browser))
{
    // Without an injected browser, the editor builds an Avahi browser on the store's clock.
    if (!m_browser)
        m_browser = std::make_unique<AvahiServerBrowser>(store.services().clock);
    setWindowTitle(title());
    setFixedSize(sheetWidth, sheetHeight);
    ThemedPalette::follow(this);

    auto *sheet = new QHBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    sheet->addWidget(buildForm());
    sheet->addWidget(new Hairline(Qt::Vertical, this));
    m_stations = new StationList(this);
    m_stations->setFixedWidth(stationsWidth);
    sheet->addWidget(m_stations);

    connect(m_stations, &StationList::picked, this, &ShareEditor::pick);
    // Both a changed server list and a change in browsing state resync the station list.
    connect(m_browser.get(), &ServerBrowser::serversChanged, this, &ShareEditor::syncServers);
    connect(m_browser.get(), &ServerBrowser::isBrowsingChanged, this, &ShareEditor::syncServers);
    // The first sync and refresh run before the dialog is shown. An edited line's contents are
    // filled in only on the first show.
    syncServers();
    refresh();
}

ShareEditor::~ShareEditor()
{
    // The browser is stopped here as well, for an editor that is destroyed without being hidden.
    m_browser->stop();
}

QString ShareEditor::title() const
{
    return m_original ? EditorTexts::editTitle : EditorTexts::addTitle;
}

QWidget *ShareEditor::buildForm()
{
    auto *form = new QWidget(this);
    form->setFixedWidth(formWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(formInset, 20, formInset, 14);
    header->setSpacing(10);
    auto *mark = new LineMark(14, form);
    header->addWidget(mark);
    m_title = new ThemedLabel(title(), Theme::Typo::title(), Theme::ink, form);
    header->addWidget(m_title);
    header->addStretch(1);
    column->addLayout(header);

    column->addWidget(buildAddressGroup());
    column->addSpacing(18);
    column->addWidget(new Hairline(Qt::Horizontal, form));

    auto *scroll = new QScrollArea(form);
    scroll->setObjectName(QStringLiteral("fieldsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildFields());
    scroll->viewport()->setAutoFillBackground(false);
    // Tab goes from field to field, and the list follows them; a stop on the list itself
    // would show nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    // ScrollToFocus makes the scroll area follow the focused field.
    ScrollToFocus::follow(scroll);
    column->addWidget(scroll, 1);

    column->addWidget(new Hairline(Qt::Horizontal, form));
    column->addWidget(buildButtons());
    return form;
}

QWidget *ShareEditor::buildAddressGroup()
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(formInset, 0, formInset, 0);
    column->setSpacing(10);

    column->addWidget(new Kicker(EditorTexts::addressKicker, Theme::ink3, group));

    m_addressBar = new AddressBar(group);
    demoAnchor(m_addressBar->field(), QStringLiteral("addressBar"));
    // The lambda passes `false` so that typing does not move the focus. The address bar's
    // `textEdited` signal carries the new text.
    connect(m_addressBar, &AddressBar::textEdited, this, [this](const QString &text) { setAddress(text, false); });
    column->addWidget(m_addressBar);

    // The preview starts dotted, and `refresh` sets its style from then on.
    m_preview = new SignalLine({}, LineContinuity::dotted, 40, std::nullopt, 1.3, 3, group);
    m_preview->setFixedHeight(10);
    auto *previewRow = new QHBoxLayout;
    previewRow->setContentsMargins(4, 0, 4, 0);
    previewRow->addWidget(m_preview);
    column->addLayout(previewRow);

    auto *parts = new QVBoxLayout;
    parts->setSpacing(6);
    m_parts = new PartsStrip(group);
    parts->addWidget(m_parts);
    m_status = new StatusLine(group);
    parts->addWidget(m_status);
    column->addLayout(parts);

    m_protocols = new ProtocolSwitch(group);
    connect(m_protocols, &ProtocolSwitch::chosen, this, [this](ShareProtocol proto) {
        // The current text is rewritten to the chosen protocol's scheme, and the focus returns to
        // the address field.
        setAddress(ShareAddress::replacingScheme(m_draft.address, proto), true);
    });
    column->addWidget(m_protocols);
    return group;
}

// Each row puts a fixed 70-px kicker on the left and lets the content take the rest of the width.
QWidget *ShareEditor::row(const QString &title, QWidget *content, int kickerDrop)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *kicker = new Kicker(title, Theme::ink3, line);
    kicker->setFixedWidth(70);
    // Brings the kicker's baseline level with the first line of the content.
    auto *kickerColumn = new QVBoxLayout;
    kickerColumn->setContentsMargins(0, kickerDrop, 0, 0);
    kickerColumn->addWidget(kicker);
    kickerColumn->addStretch(1);
    layout->addLayout(kickerColumn);
    layout->addWidget(content, 1);
    return line;
}

QWidget *ShareEditor::buildFields()
{
    auto *fields = new QWidget;
    fields->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(fields);
    // No padding at the bottom: the rows end just above the rule, and the form scrolls only
    // when a row would be cut.
    column->setContentsMargins(formInset, 16, formInset, 0);
    // The rows are 14 apart; the password row brings its own gap, so that the rows below
    // move up by both as it closes.
    column->setSpacing(0);

    m_name = new QLineEdit;
    m_name->setAccessibleName(EditorTexts::nameRow);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.name = text;
        noteInput();
    });
    // The name row drops its kicker by 7 px and the hold row below by 3 px, so each lines up with
    // its own content.
    column->addWidget(row(EditorTexts::nameRow, m_name, 7));

    auto *password = new QWidget;
    auto *passwordColumn = new QVBoxLayout(password);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(6);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(EditorTexts::passwordRow);
    // The password is never copied into the draft. It is read from the field only by `noteInput`
    // and `commit`.
    connect(m_password, &QLineEdit::textEdited, this, &ShareEditor::noteInput);
    passwordColumn->addWidget(m_password);
    m_askEveryTime = new QCheckBox(EditorTexts::askEveryTime);
    m_askEveryTime->setFont(Theme::Typo::small());
    // A click refreshes everything because the checkbox enables or disables the password field and
    // changes its prompt and note.
    connect(m_askEveryTime, &QCheckBox::clicked, this, [this](bool on) {
        m_draft.askEveryTime = on;
        refresh();
    });
    passwordColumn->addWidget(m_askEveryTime);
    auto *note = new QHBoxLayout;
    note->setSpacing(5);
    note->addWidget(new SymbolGlyph(QStringLiteral("lock"), 10, Theme::ink3), 0, Qt::AlignTop);
    m_passwordNote = new ThemedLabel(QString(), Theme::Typo::small(), Theme::ink3);
    m_passwordNote->setWordWrap(true);
    note->addWidget(m_passwordNote, 1);
    passwordColumn->addLayout(note);
    m_passwordRow = row(EditorTexts::passwordRow, password, 7);
    m_passwordReveal = new Reveal(m_passwordRow, 14);
    column->addWidget(m_passwordReveal);
    column->addSpacing(14);

    auto *hold = new QWidget;
    auto *holdColumn = new QVBoxLayout(hold);
    holdColumn->setContentsMargins(0, 0, 0, 0);
    holdColumn->setSpacing(4);
    m_keepConnected = new QCheckBox(EditorTexts::keepConnected);
    // Keep-connected changes nothing on screen, so it only updates the input flag.
    connect(m_keepConnected, &QCheckBox::clicked, this, [this](bool on) {
        m_draft.keepConnected = on;
        noteInput();
    });
    holdColumn->addWidget(m_keepConnected);
    auto *holdNote = new ThemedLabel(EditorTexts::keepConnectedNote, Theme::Typo::small(), Theme::ink3);
    holdNote->setWordWrap(true);
    holdColumn->addWidget(holdNote);
    column->addWidget(row(EditorTexts::holdRow, hold, 3));
    column->addStretch(1);
    return fields;
}

QWidget *ShareEditor::buildButtons()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(formInset, 14, formInset, 14);
    row->setSpacing(int(Theme::Space::s));

    m_cancel = makeSheetButton(EditorTexts::cancel, false, bar);
    // Cancel rejects the dialog, and `done` then clears the password.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    row->addStretch(1);

    m_save = makeSheetButton(EditorTexts::save, false, bar);
    connect(m_save, &QPushButton::clicked, this, [this] { commit(false); });
    row->addWidget(m_save);

    m_saveConnect = makeSheetButton(PlainText::actionText(EditorTexts::saveConnect), true, bar);
    // As the default button, Save & Connect is triggered by Return.
    m_saveConnect->setDefault(true);
    demoAnchor(m_saveConnect, QStringLiteral("saveConnect"));
    m_saveConnect->setToolTip(EditorTexts::saveConnectTip);
    connect(m_saveConnect, &QPushButton::clicked, this, [this] { commit(true); });
    row->addWidget(m_saveConnect);
    return bar;
}

void ShareEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Populating waits for the first show, and `checkKeyring` does nothing until `m_populated` is
    // set, so the first keyring query happens here.
    if (!m_populated) {
        m_populated = true;
        populate();
        // Typing goes to the address at once, after the text of an edited line. The dialog
        // focuses its first field as if tabbed into (all selected) once it is shown.
        QLineEdit *field = m_addressBar->field();
        field->setFocus(Qt::OtherFocusReason);
        // Moving to the end without selecting is deferred to the event loop, so it runs after the
        // focus selects everything. The cursor then sits after the text.
        QTimer::singleShot(0, field, [field] { field->end(false); });
    }
    // Hiding stops both (the window minimised, say); every showing starts them again.
    if (m_store.demoMode())
        demoTyping = [this](const QString &text) { setAddress(text, false); };
    else
        m_browser->start();
}

void ShareEditor::hideEvent(QHideEvent *event)
{
    // Hiding stops the browser and drops the demo hook.
    m_browser->stop();
    demoTyping = nullptr;
    QDialog::hideEvent(event);
}

void ShareEditor::done(int result)
{
    // A typed password lives no longer than the sheet.
    m_password->clear();
    QDialog::done(result);
}

void ShareEditor::populate()
{
    if (!m_original)
        return;
    // The draft is rebuilt from the original. The name field is filled with its signals blocked,
    // and the final refresh rederives the display and asks the keyring.
    m_draft = ShareDraft::editing(*m_original);
    const QSignalBlocker blockName(m_name);
    m_name->setText(m_draft.name);
    m_addressBar->setText(m_draft.address);
    refresh();
}

void ShareEditor::setAddress(const QString &address, bool focusField)
{
    // Any write to the address, typed or picked, cancels a pending pick and its problem. `located`
    // then ignores a late answer for that pick.
    m_awaitedPick.reset();
    m_pickProblem.reset();
    m_stations->setAwaited(std::nullopt);
    m_draft.address = address;
    m_addressBar->setText(address);
    if (focusField)
        m_addressBar->field()->setFocus(Qt::OtherFocusReason);
    refresh();
}

void ShareEditor::pick(const DiscoveredServer &server)
{
    // Where the server lives is asked afresh: the list may still hold where it lived before
    // it moved. Its row stays marked meanwhile.
    const quint64 ask = ++m_picks;
    m_pickProblem.reset();
    // The widget that has focus at pick time is remembered. The address takes the focus later only
    // if that widget still has it.
    m_awaitedPick = AwaitedPick{server.id(), server.name, ask, QApplication::focusWidget()};
    m_stations->setAwaited(server.id());
    refresh();
    // The demo's servers live nowhere but in its list.
    if (m_store.demoMode()) {
        located(ask, server);
        return;
    }
    m_browser->locate(server, this, [this, ask](const std::optional<DiscoveredServer> &found) { located(ask, found); });
}

void ShareEditor::located(quint64 ask, const std::optional<DiscoveredServer> &server)
{
    // An answer for a pick that was superseded or cancelled is dropped.
    if (!m_awaitedPick || m_awaitedPick->ask != ask)
        return;
    if (!server) {
        endPick(EditorTexts::serverDidNotAnswer(m_awaitedPick->name));
        return;
    }
    // The composed address keeps the user and path of the address parsed now.
    const std::optional<QString> address = AddressParts::picking(*server, m_draft.parsed().address);
    if (!address) {
        endPick(EditorTexts::serverCannotBeWritten(m_awaitedPick->name));
        return;
    }
    // The focus moves to the address as with any pick, unless the user has gone on elsewhere.
    setAddress(*address, QApplication::focusWidget() == m_awaitedPick->focus);
}

// A pick that writes nothing says why, where the address's status is read.
void ShareEditor::endPick(const QString &problem)
{
    m_awaitedPick.reset();
    m_stations->setAwaited(std::nullopt);
    m_pickProblem = problem;
    refresh();
}

void ShareEditor::noteInput()
{
    // A request for another editor brings this one forward instead of discarding what was typed.
    const ShareDraft initial = m_original ? ShareDraft::editing(*m_original) : ShareDraft{};
    // Input counts when the draft differs from its starting point or a password has been typed.
    // Reverting every edit clears the flag again.
    setProperty(SheetHost::hasInputProperty, m_draft != initial || !m_password->text().isEmpty());
}

void ShareEditor::refresh()
{
    const AddressParts parts = AddressParts::of(m_draft);
    m_parts->setCells(parts.cells);
    // A pick's problem replaces the address status and is shown in the secondary ink.
    if (m_pickProblem) {
        m_status->setStatus(*m_pickProblem, Theme::ink2, m_pickProblem);
    } else {
        const ThemeColor tone = parts.statusTone == AddressParts::Tone::secondary ? Theme::ink2 : Theme::ink3;
        m_status->setStatus(parts.status, tone, parts.problem);
    }
    m_preview->setContinuity(parts.preview);
    // No protocol button is marked while the address does not parse.
    m_protocols->setActive(parts.parsed ? std::optional<ShareProtocol>(parts.parsed->proto) : std::nullopt);
    m_stations->setCurrent(parts.parsed);

    // The name placeholder shows the name the line would get from its path and host.
    m_name->setPlaceholderText(parts.parsed ? ShareSpec::defaultName(parts.parsed->path, parts.parsed->host)
                                            : EditorTexts::namePrompt);
    showPasswordRow(parts.showsPassword());
    // With ask-every-time on, no password can be typed.
    m_password->setEnabled(!m_draft.askEveryTime);
    {
        // The blockers keep the mirrored check states from emitting signals back into the draft.
        const QSignalBlocker blockAsk(m_askEveryTime);
        const QSignalBlocker blockKeep(m_keepConnected);
        m_askEveryTime->setChecked(m_draft.askEveryTime);
        m_keepConnected->setChecked(m_draft.keepConnected);
    }
    // Both save buttons follow the verdict's readiness.
    m_save->setEnabled(parts.ready);
    m_saveConnect->setEnabled(parts.ready);
    noteInput();
    checkKeyring();
    refreshPasswordPrompt();
}

// The password row fades in and out while the rows below it move along with the spring.
void ShareEditor::showPasswordRow(bool shown)
{
    const MotionSpec spring = Motion::effective(Motion::spring());
    m_passwordReveal->setOpen(shown, &spring);
}

void ShareEditor::refreshPasswordPrompt()
{
    if (m_hadPassword)
        m_password->setPlaceholderText(EditorTexts::savedInKeyring);
    else if (m_draft.askEveryTime)
        m_password->setPlaceholderText(EditorTexts::askedWhenConnecting);
    else
        m_password->setPlaceholderText(EditorTexts::optional);

    const std::optional<ShareAddress> parsed = m_draft.parsed().address;
    QString note = EditorTexts::passwordsStayInKeyring;
    // The notes are chosen in order: a password in the address, then a keyring password combined
    // with ask-every-time, and otherwise the general note.
    if (parsed && parsed->hadPassword)
        note = EditorTexts::passwordInAddress;
    else if (parsed && m_hadPassword && m_draft.askEveryTime)
        note = EditorTexts::keyringPasswordIsUsed(parsed->user, parsed->host);
    // An unchanged note returns early, so the row's geometry is not updated again.
    if (note == m_passwordNote->text())
        return;
    m_passwordNote->setText(note);
    // The notes wrap onto different numbers of lines: the row's place follows.
    m_passwordReveal->updateGeometry();
}

// "Saved in keyring" belongs to one server, user and protocol: it is asked again whenever
// the typed address names another, and an answer about an earlier one is dropped.
void ShareEditor::checkKeyring()
{
    // Before the first show, and in demo mode, there is no query, and `m_checkedIdentity` is left
    // as it is.
    if (!m_populated || m_store.demoMode())
        return;
    const std::optional<ShareAddress> parsed = m_draft.parsed().address;
    std::optional<Identity> identity;
    if (parsed)
        identity = Identity{parsed->host, parsed->user, parsed->proto.rawValue()};
    // The same host, user and protocol keep the earlier answer, so editing only the path asks
    // nothing.
    if (m_checkedIdentity == identity)
        return;
    m_checkedIdentity = identity;
    const quint64 ask = ++m_keyringAsk;
    // The flag reads false until the new answer arrives, and it stays false when nothing parses.
    m_hadPassword = false;
    if (!parsed)
        return;
    ShareSpec asked = parsed->spec();
    m_store.services().keychain->hasPassword(asked, this, [this, ask](bool saved) {
        // An answer for an identity that has since changed is dropped.
        if (ask != m_keyringAsk)
            return;
        m_hadPassword = saved;
        refreshPasswordPrompt();
    });
}

void ShareEditor::syncServers()
{
    if (m_store.demoMode()) {
        // Demo mode shows the store's fixed demo stations and never shows browsing.
        m_stations->setServers(ShareStore::demoStations());
        m_stations->setBrowsing(false);
        return;
    }
    const QList<DiscoveredServer> servers = m_browser->servers();
    m_stations->setServers(servers);
    m_stations->setBrowsing(m_browser->isBrowsing());
    // If the awaited server has dropped out of the list, the pick ends with a message saying it
    // left.
    if (m_awaitedPick && std::none_of(servers.cbegin(), servers.cend(), [this](const DiscoveredServer &server) {
            return server.id() == m_awaitedPick->id;
        }))
        endPick(EditorTexts::serverLeft(m_awaitedPick->name));
}

void ShareEditor::commit(bool connect)
{
    // Once committed, further clicks on either save button do nothing.
    if (m_committed)
        return;
    const QUuid id = m_original ? m_original->id : QUuid::createUuid();
    const std::optional<ShareSpec> spec = m_draft.spec(id);
    // Without a spec nothing is stored, and the dialog stays open.
    if (!spec)
        return;
    m_committed = true;
    // With ask-every-time on, no password is passed to the store. Otherwise the field's text is
    // passed, even when it is empty.
    const std::optional<QString> password =
        m_draft.askEveryTime ? std::nullopt : std::optional<QString>(m_password->text());
    m_store.upsert(*spec, password);
    accept();
    if (connect) {
        // The store pointer is captured because the mount runs 0.2 after the dialog has closed.
        // The store also acts as the timer's context object.
        ShareStore *store = &m_store;
        store->services().clock->after(0.2, store, [store, saved = *spec] { store->mount(saved); });
    }
}

void ShareEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole dialog is filled with the panel colour before its children draw.
    painter.fillRect(rect(), Theme::panel.resolve(this));
}
