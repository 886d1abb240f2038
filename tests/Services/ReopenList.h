#pragma once

#include "AvahiServerBrowser.h"
#include "ManualClock.h"

#include <QTest>

#include <memory>

// Over `ms` milliseconds on the real clock, `times` times in turn: the nearby list is hidden
// and shown again (a stop and a start of its browser), or its editor is closed and another
// opened (a new browser). What the browsers planned meanwhile is fired each time.
inline void reopenList(std::unique_ptr<AvahiServerBrowser> &browser, const std::shared_ptr<ManualClock> &clock, int ms,
                       int times)
{
    for (int time = 0; time < times; ++time) {
        QTest::qWait(ms / times);
        clock->fireAll();
        if (time % 2 == 0) {
            browser->stop();
        } else {
            browser = std::make_unique<AvahiServerBrowser>(clock);
        }
        browser->start();
    }
}
