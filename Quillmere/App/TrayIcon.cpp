/*
 * Wraps a QSystemTrayIcon and its context menu around the store. Menu actions forward as signals
 * or call `mountAll`, and a Trigger activation becomes `clicked`. Every store change runs
 * `refresh`, which swaps the icon and enables or disables Connect All.
 */
#include "TrayIcon.h"

#include "ShareStore.h"
#include "TrayIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(ShareStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_icon(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_icon->setToolTip(QStringLiteral("Quillmere"));
    m_icon->setIcon(TrayIcons::connected());

    connect(m_menu->addAction(QStringLiteral("Open Quillmere")), &QAction::triggered, this,
            &TrayIcon::openRequested);
    m_connectAll = m_menu->addAction(QStringLiteral("Connect All"));
    connect(m_connectAll, &QAction::triggered, this, [this] { m_store.mountAll(); });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit Quillmere")), &QAction::triggered, this,
            &TrayIcon::quitRequested);
    m_icon->setContextMenu(m_menu);

    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click counts; a double click, middle click or context request emits
        // nothing.
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT clicked();
    });
    connect(&m_store, &ShareStore::changed, this, &TrayIcon::refresh);
    // The first refresh sets the icon and Connect All's state before any change arrives.
    refresh();
}

TrayIcon::~TrayIcon()
{
    // A QMenu can take only a widget as parent, so the menu is made without one and deleted here.
    delete m_menu;
}

void TrayIcon::show()
{
    m_icon->show();
}

bool TrayIcon::isVisible() const
{
    return m_icon->isVisible();
}

QRect TrayIcon::geometry() const
{
    return m_icon->geometry();
}

void TrayIcon::refresh()
{
    // The store publishes every two seconds; the icon is handed over only when it flips.
    const bool attention = m_store.attentionCount() > 0;
    if (attention != m_attention) {
        m_attention = attention;
        m_icon->setIcon(TrayIcons::forAttention(attention));
    }
    m_connectAll->setEnabled(!m_store.shares().isEmpty());
}
