#include "Onboarding.h"

#include "ShareStore.h"
#include "StoreSettings.h"

#include <QEvent>
#include <QWidget>
#include <QtGlobal>

namespace {

class WelcomeWhenShown : public QObject
{
public:
    WelcomeWhenShown(ShareStore &store, QWidget *window)
        : QObject(window)
        , m_store(store)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && Onboarding::shouldShow(m_store.settings())) {
            ShareStore *store = &m_store;
            store->services().clock->after(0.4, this, [store] { store->setShowWelcome(true); });
        }
        return false;
    }

private:
    ShareStore &m_store;
};

} // namespace

bool Onboarding::shouldShow(const StoreSettings &settings)
{
    if (qEnvironmentVariableIsSet("QUILLMERE_SNAPSHOT_DIR") || qEnvironmentVariableIsSet("QUILLMERE_DEMO_DIR"))
        return false;
    return !settings.didShowWelcome();
}

void Onboarding::raiseWhenDue(ShareStore &store, QWidget *window)
{
    new WelcomeWhenShown(store, window);
}
