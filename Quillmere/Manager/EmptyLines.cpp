/*
 * Builds the empty Lines page as one vertical column. Equal stretches above and below centre the
 * content, and the 60-pixel bottom margin lifts it a little. From top to bottom come three dotted
 * sample lines that fade out, a title, an explanation, the add button and a hint. The add button,
 * and Return or Enter anywhere in the window, ask the store to open the editor with a request made
 * from std::nullopt.
 */
#include "EmptyLines.h"

#include "ManagerTexts.h"

#include <PrimaryButtonStyle.h>
#include <ShareStore.h>
#include <SignalLine.h>
#include <Theme.h>
#include <ThemeText.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

EmptyLines::EmptyLines(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_add(new QPushButton(ManagerTexts::emptyAction(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 60);
    layout->setSpacing(int(Theme::Space::l));
    layout->addStretch(1);

    auto *samples = new QVBoxLayout;
    samples->setSpacing(10);
    samples->setContentsMargins(0, 0, 0, int(Theme::Space::s));
    // Only the dimmer samples get an opacity effect. Each effect is parented to its line, so it is
    // deleted along with it.
    for (double opacity : {1.0, 0.6, 0.3}) {
        auto *line = new SignalLine({}, LineContinuity::dotted, 40, std::nullopt, 1.6, 3.5, this);
        line->setFixedSize(360, 22);
        if (opacity < 1.0) {
            auto *effect = new QGraphicsOpacityEffect(line);
            effect->setOpacity(opacity);
            line->setGraphicsEffect(effect);
        }
        samples->addWidget(line, 0, Qt::AlignHCenter);
    }
    layout->addLayout(samples);

    auto *title = new ThemeText(ManagerTexts::emptyTitle(), Theme::Typo::title(), Theme::ink, this);
    auto *explanation = new ThemeText(ManagerTexts::emptyExplanation(), Theme::Typo::body(), Theme::ink2, this);
    for (ThemeText *text : {title, explanation})
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title);
    layout->addWidget(explanation);

    PrimaryButtonStyle::apply(m_add, false);
    m_add->setDefault(true);
    // Clicking the button sets the store's editor request; the page itself opens nothing.
    connect(m_add, &QPushButton::clicked, this, [this] { m_store.setEditor(ShareEditorRequest::make(std::nullopt)); });
    layout->addWidget(m_add, 0, Qt::AlignHCenter);

    auto *hint = new ThemeText(ManagerTexts::emptyHint(), Theme::Typo::small(), Theme::ink3, this);
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(hint);
    layout->addStretch(1);
    // The page has no dialog to own a default button: Return in the window is its action
    // while the empty board shows.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // A WindowShortcut fires only while this page is visible in the active window, so Return
        // stops adding a line once the board has content.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_add, &QPushButton::click);
    }
}

