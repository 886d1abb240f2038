/*
 * Builds the Lines page: a header with Connect All and Add Line, a red start note, and a stacked
 * layout that switches between the empty state and a scroll area holding the board and the
 * mounted-elsewhere section. Both lists are KeyedList widgets whose factories find each row's data
 * in the store by key. refresh(), run on construction and on every ShareStore::changed, sets the
 * key lists, hands each existing row its current data, and shows or hides each part. Board keys
 * are share ids without braces; elsewhere keys are volume ids.
 */
#include "LinesPage.h"

#include "BoardHeader.h"
#include "BoardLine.h"
#include "ElsewhereRow.h"
#include "EmptyLines.h"
#include "ManagerTexts.h"

#include <BoardPanel.h>
#include <DemoAnchors.h>
#include <FadeIn.h>
#include <Kicker.h>
#include <KeyedList.h>
#include <Motion.h>
#include <PageHeader.h>
#include <PageScrollArea.h>
#include <PrimaryButtonStyle.h>
#include <QuietButtonStyle.h>
#include <ShareStore.h>
#include <Symbols.h>
#include <Theme.h>
#include <ThemeText.h>
#include <ThemedLabel.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The board header's span is probeInterval() times this. For example, an interval of 15 gives 600
// in probeInterval's unit.
constexpr int SamplesShown = 40;

// The one key format for board rows: setKeys(), line() and refresh() build keys here, and the
// factory parses them back with QUuid::fromString, so both sides must agree.
QString keyOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

LinesPage::LinesPage(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_header(new PageHeader(ManagerTexts::linesTitle(), QString(), this))
    , m_connectAll(new QPushButton(Symbols::icon(QStringLiteral("arrow.triangle.2.circlepath")),
                                   ManagerTexts::connectAll(), m_header))
    , m_addLine(new QPushButton(Symbols::icon(QStringLiteral("plus")), ManagerTexts::addLine(), m_header))
    , m_stack(new QStackedLayout)
    , m_empty(new EmptyLines(store, this))
    , m_scroll(new PageScrollArea(this))
{
    QuietButtonStyle::apply(m_connectAll, false);
    PrimaryButtonStyle::apply(m_addLine, false);
    // Turns off auto-default so neither header button becomes the default button when focused.
    for (QPushButton *button : {m_connectAll, m_addLine})
        button->setAutoDefault(false);
    m_connectAll->setToolTip(ManagerTexts::connectAllHelp());
    m_addLine->setToolTip(ManagerTexts::addLineHelp());
    // No shortcut here: Ctrl+N belongs to the File menu's "New Line…", bound once per window.
    demoAnchor(m_addLine, QStringLiteral("addLine"));
    // The button only asks the store to mount; the page itself changes only when the store emits
    // changed.
    connect(m_connectAll, &QPushButton::clicked, this, [this] { m_store.mountAll(); });
    // Asks the store for an editor with no spec, which means a new line.
    // ManagerWindow::editorChanged opens the sheet from that request.
    connect(m_addLine, &QPushButton::clicked, this,
            [this] { m_store.setEditor(ShareEditorRequest::make(std::nullopt)); });
    m_header->trailingLayout()->addWidget(m_connectAll);
    m_header->trailingLayout()->addWidget(m_addLine);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // No top margin, because the page header already sits directly above the scroll area.
    column->setContentsMargins(int(Theme::pageInset), 0, int(Theme::pageInset), int(Theme::pageInset));
    column->setSpacing(int(Theme::Space::xl));
    column->addWidget(buildBoard(content));
    column->addWidget(buildElsewhere(content));
    // The stretch keeps both sections at the top when they are shorter than the viewport.
    column->addStretch(1);
    m_scroll->setContent(content);

    // The stack holds the empty state and the scroll area; refresh() chooses between them by
    // widget, not by index.
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
    // Why the board is empty when the saved lines could not be read.
    m_startNote = new ThemedLabel(QString(), Theme::Typo::body(), Theme::red, this);
    m_startNote->setWordWrap(true);
    m_startNote->setContentsMargins(int(Theme::pageInset), 0, int(Theme::pageInset), int(Theme::Space::m));
    // Hidden until refresh() finds a non-empty start note.
    m_startNote->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_startNote);
    // Stretch 1 gives the stack all the height left under the header and note.
    layout->addLayout(m_stack, 1);

    connect(&store, &ShareStore::changed, this, &LinesPage::refresh);
    // Runs once after connecting so the page starts out showing the store's current state.
    refresh();
}

QWidget *LinesPage::buildBoard(QWidget *parent)
{
    m_boardPanel = new BoardPanel(Theme::Radius::panel, parent);
    auto *layout = new QVBoxLayout(m_boardPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_boardHeader = new BoardHeader(m_store.probeInterval() * SamplesShown, m_boardPanel);
    m_board = new KeyedList(
        [this](const QString &key) -> QWidget * {
            const QUuid id = QUuid::fromString(key);
            for (const ShareSpec &spec : m_store.shares()) {
                if (spec.id == id)
                    return new BoardLine(m_store, spec);
            }
            return nullptr;
        },
        m_boardPanel);
    m_board->setRules(KeyedList::Rules::beforeEach);
    layout->addWidget(m_boardHeader);
    layout->addWidget(m_board);
    return m_boardPanel;
}

QWidget *LinesPage::buildElsewhere(QWidget *parent)
{
    m_elsewhereSection = new QWidget(parent);
    auto *layout = new QVBoxLayout(m_elsewhereSection);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::s));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    // The kicker and note share one row; the note takes the spare width and wraps from the top
    // left.
    heading->addWidget(new Kicker(ManagerTexts::elsewhereKicker(), Theme::ink3, m_elsewhereSection));
    auto *note = new ThemeText(ManagerTexts::elsewhereNote(), Theme::Typo::small(), Theme::ink3, m_elsewhereSection);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heading->addWidget(note, 1);
    layout->addLayout(heading);
    auto *panel = new BoardPanel(Theme::Radius::panel, m_elsewhereSection);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_elsewhere = new KeyedList(
        [this](const QString &mountPoint) -> QWidget * {
            for (const MountedVolume &volume : m_store.otherVolumes()) {
                if (volume.id() == mountPoint)
                    return new ElsewhereRow(m_store, volume);
            }
            return nullptr;
        },
        panel);
    m_elsewhere->setRules(KeyedList::Rules::between);
    panelLayout->addWidget(m_elsewhere);
    layout->addWidget(panel);
    return m_elsewhereSection;
}

QString LinesPage::summaryOf(const ShareStore &store)
{
    // With no shares, the summary is only the no-lines text, whatever volumes or profiles exist.
    if (store.shares().isEmpty())
        return ManagerTexts::noLines();
    QString summary = QStringLiteral("%1 of %2 live").arg(store.connectedCount()).arg(store.shares().size());
    const int attention = store.attentionCount();
    // A count of 0 leaves the attention part out, e.g. "2 of 2 live".
    if (attention > 0)
        summary += QStringLiteral(" · %1 need attention").arg(attention);
    // The route part is added only when an active profile id is set and a profile with that id
    // exists; otherwise the summary ends without it.
    if (const std::optional<QUuid> active = store.activeProfileID()) {
        for (const Profile &route : store.profiles()) {
            if (route.id == *active) {
                summary += QStringLiteral(" · route ") + route.name;
                break;
            }
        }
    }
    return summary;
}

bool LinesPage::showsEmptyState() const
{
    // True exactly when the stack's current widget is the empty state; refresh() picks that widget
    // when there are no shares and no volumes.
    return m_stack->currentWidget() == m_empty;
}

BoardLine *LinesPage::line(const QString &name) const
{
    // Finds the first share with this name. Returns null when no share has the name, or when the
    // board holds no row for its key.
    for (const ShareSpec &spec : m_store.shares()) {
        if (spec.name == name)
            return static_cast<BoardLine *>(m_board->row(keyOf(spec.id)));
    }
    return nullptr;
}

void LinesPage::refresh()
{
    const QList<ShareSpec> &shares = m_store.shares();
    const QList<MountedVolume> &volumes = m_store.otherVolumes();
    m_header->setSummary(summaryOf(m_store));
    const QString note = m_store.startNote().value_or(QString());
    // The text is replaced only when it differs, and the label is visible only while the note is
    // non-empty.
    if (note != m_startNote->text())
        m_startNote->setText(note);
    m_startNote->setVisible(!note.isEmpty());
    // Connect All is disabled while there are no saved shares to mount.
    m_connectAll->setEnabled(!shares.isEmpty());
    // The empty state shows only when both lists are empty. A single foreign volume is enough to
    // show the scroll area, with the board panel hidden.
    QWidget *content = shares.isEmpty() && volumes.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll;
    // The board and the empty state cross-fade, with a fade of their own length.
    showWithFade(m_stack, content, Motion::effective(Motion::fade()));

    // The span is recomputed on every refresh because it follows the store's current probe
    // interval.
    m_boardHeader->setSpan(m_store.probeInterval() * SamplesShown);
    QStringList lineKeys;
    for (const ShareSpec &spec : shares)
        lineKeys.append(keyOf(spec.id));
    // Keys are set before rows are looked up, so a newly added share already has its row when the
    // loop below refreshes it.
    m_board->setKeys(lineKeys);
    for (const ShareSpec &spec : shares) {
        // The cast relies on the board factory creating only BoardLine rows; a key with no row is
        // skipped.
        if (auto *row = static_cast<BoardLine *>(m_board->row(keyOf(spec.id))))
            row->refresh(spec);
    }
    // The board panel hides when there are no shares, even while the elsewhere section is still
    // shown.
    m_boardPanel->setVisible(!shares.isEmpty());

    QStringList volumeKeys;
    for (const MountedVolume &volume : volumes)
        volumeKeys.append(volume.id());
    m_elsewhere->setKeys(volumeKeys);
    // Each elsewhere row receives its volume's current data by the same id used as its key.
    for (const MountedVolume &volume : volumes) {
        if (auto *row = static_cast<ElsewhereRow *>(m_elsewhere->row(volume.id())))
            row->setVolume(volume);
    }
    m_elsewhereSection->setVisible(!volumes.isEmpty());
}
