// One signal-log row: its title, kicker and marker for each kind, the rail between the
// entries of a day, the age, and a long message that wraps and can be selected.
#include "PagesFixture.h"

#include <LogRow.h>
#include <ThemedLabel.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using Kind = ActivityEvent::Kind;
// Lets the data tables and QFETCH carry the event kind and an optional string as column types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds an event with a fresh id, stamped `age` seconds before now in UTC; a negative age puts it
// in the future, and the default of 300 makes it five minutes old.
ActivityEvent entry(Kind kind, const std::optional<QString> &name, const QString &message, qint64 age = 300)
{
    return ActivityEvent{QUuid::createUuid(), QDateTime::currentDateTimeUtc().addSecs(-age), kind, name, message};
}

} // namespace

class tst_LogRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the light palette for tests that paint without renderBoth, which itself ends on light.
    void initTestCase() { Theme::setAppearanceOverride(Appearance::light); }

    // The title is the share name whenever one is given, even an empty one, and otherwise a label
    // for the kind; the kicker carries the kind only when a name has taken the title. For example,
    // serverDown with "Finance" gives title "Finance" and kicker "Server down", while info with no
    // name gives title "Note" and no kicker.
    void titleAndKickerFollowTheShareName_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("kicker");
        QTest::addRow("server down for a line") << Kind::serverDown << std::optional<QString>(QStringLiteral("Finance"))
                                                << "Finance" << std::optional<QString>(QStringLiteral("Server down"));
        QTest::addRow("note") << Kind::info << std::optional<QString>() << "Note" << std::optional<QString>();
        QTest::addRow("route switch") << Kind::profile << std::optional<QString>() << "Route" << std::optional<QString>();
        QTest::addRow("empty name keeps its kicker") << Kind::mounted << std::optional<QString>(QString()) << ""
                                                     << std::optional<QString>(QStringLiteral("Connected"));
        QTest::addRow("server back") << Kind::serverUp << std::optional<QString>() << "Server back" << std::optional<QString>();
        QTest::addRow("ejected") << Kind::unmounted << std::optional<QString>(QStringLiteral("Drop")) << "Drop"
                                 << std::optional<QString>(QStringLiteral("Ejected"));
    }
    void titleAndKickerFollowTheShareName()
    {
        QFETCH(Kind, kind);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, kicker);
        LogRow row;
        // First and last both true mean the row stands alone in its day; the message is checked
        // only through the accessible name.
        row.setEntry(entry(kind, name, QStringLiteral("A message")), true, true);
        QCOMPARE(row.title(), title);
        QCOMPARE(row.kicker(), kicker);
        QVERIFY(row.accessibleName().contains(QStringLiteral("A message")));
    }

    void markersAreColouredByKind()
    {
        LogRow down, note, back;
        for (LogRow *row : {&down, &note, &back})
            row->resize(600, 60);
        down.setEntry(entry(Kind::serverDown, QStringLiteral("Finance"), QStringLiteral("fs01 stopped answering")), true, true);
        note.setEntry(entry(Kind::info, std::nullopt, QStringLiteral("Computer woke from sleep")), true, true);
        back.setEntry(entry(Kind::recovered, QStringLiteral("Projects"), QStringLiteral("Back online")), true, true);
        // Finds the smallest summed RGB distance to `wanted` inside the marker box. The start of
        // 10000 is above the largest possible distance of 765, so an empty box stays far.
        const auto reddest = [](const QImage &image, const QRectF &box, const QColor &wanted) {
            int best = 10000;
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                for (int x = int(box.left()); x < int(box.right()); ++x)
                    best = std::min(best, colourDistance(image.pixelColor(x, y), wanted));
            return best;
        };
        // The first image is the light pass, so it is checked against light colours. The note's
        // marker must have no pixel within 100 of red.
        const QImage downImage = renderBoth(&down, QStringLiteral("logrow-serverdown")).first();
        QVERIFY(reddest(downImage, down.markerRect(), Theme::red.resolve(Appearance::light)) < 30);
        const QImage backImage = renderBoth(&back, QStringLiteral("logrow-recovered")).first();
        QVERIFY(reddest(backImage, back.markerRect(), Theme::blue.resolve(Appearance::light)) < 30);
        const QImage noteImage = renderBoth(&note, QStringLiteral("logrow-note")).first();
        QVERIFY(reddest(noteImage, note.markerRect(), Theme::red.resolve(Appearance::light)) > 100);
    }

    void theRailJoinsTheEntriesOfADay_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("toBottom");
        // Alone in its day, the row has no rail. As the first entry, the rail runs from the marker
        // centre (y 8) down to the row's foot. In the middle it runs the full height, and as the
        // last entry it runs from the top down to the marker centre.
        QTest::addRow("alone in its day") << true << true << false << 0.0 << false;
        QTest::addRow("first") << true << false << true << 8.0 << true;
        QTest::addRow("middle") << false << false << true << 0.0 << true;
        QTest::addRow("last") << false << true << true << 0.0 << false;
    }
    void theRailJoinsTheEntriesOfADay()
    {
        QFETCH(bool, first);
        QFETCH(bool, last);
        QFETCH(bool, drawn);
        QFETCH(double, top);
        QFETCH(bool, toBottom);
        LogRow row;
        row.resize(600, 50);
        row.setEntry(entry(Kind::dropped, QStringLiteral("Finance"), QStringLiteral("Lost connection")), first, last);
        // Sized to its own height for that width, so the rail's lower end can be compared with
        // row.height().
        row.resize(600, row.heightForWidth(600));
        const std::optional<QLineF> rail = row.rail();
        QCOMPARE(rail.has_value(), drawn);
        if (!rail)
            return;
        // The rail runs through the marker's centre at x 85.
        QCOMPARE(rail->x1(), 85.0);
        QCOMPARE(rail->y1(), top);
        QCOMPARE(rail->y2(), toBottom ? double(row.height()) : 8.0);
        QCOMPARE(row.markerRect().center(), QPointF(85, 8));
    }

    void ageReadsJustNowForFreshAndFutureEntries()
    {
        LogRow row;
        // 20 seconds old and 120 seconds in the future both read "just now"; ten minutes old does
        // not.
        row.setEntry(entry(Kind::info, std::nullopt, QStringLiteral("Network changed"), 20), true, true);
        QCOMPARE(row.age(), QStringLiteral("just now"));
        row.setEntry(entry(Kind::info, std::nullopt, QStringLiteral("Network changed"), -120), true, true);
        QCOMPARE(row.age(), QStringLiteral("just now"));
        row.setEntry(entry(Kind::info, std::nullopt, QStringLiteral("Network changed"), 600), true, true);
        QVERIFY(row.age() != QStringLiteral("just now"));
    }

    void longMessagesWrapAndCanBeSelected()
    {
        LogRow row;
        row.resize(420, 40);
        const QString shortText = QStringLiteral("Back online");
        row.setEntry(entry(Kind::recovered, QStringLiteral("Projects"), shortText), true, false);
        // The height of a one-line message at width 420; four repeats of the long sentence must
        // add more than 20 to it.
        const int oneLine = row.heightForWidth(420);
        const QString longText = QStringLiteral("The server didn’t accept the user name or password. ").repeated(4);
        // A name with markup must come back as literal text, and the message label must be plain
        // text, so neither is interpreted as rich text.
        row.setEntry(entry(Kind::failed, QStringLiteral("<b>Client</b> & Drop"), longText), false, true);
        QVERIFY(row.heightForWidth(420) > oneLine + 20);
        ThemedLabel *message = row.messageLabel();
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(row.title(), QStringLiteral("<b>Client</b> & Drop"));
        row.resize(420, row.heightForWidth(420));
        renderBoth(&row, QStringLiteral("logrow-long"));
    }

    // Tab passes the rows by (a long log would be a wall of stops); a click into a message
    // gives it the keys, which then select it, and Tab goes on from there.
    void tabPassesRowsAndAClickSelects()
    {
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *first = new LogRow(&window);
        auto *second = new LogRow(&window);
        auto *after = new QLineEdit(&window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(first);
        column->addWidget(second);
        column->addWidget(after);
        // The UUID suffix makes the message unique, so the selected text can only match this
        // label.
        const QString message = QStringLiteral("Lost connection to smb://nas.local/") + QUuid::createUuid().toString();
        first->setEntry(entry(Kind::dropped, QStringLiteral("Projects"), message), true, false);
        second->setEntry(entry(Kind::recovered, QStringLiteral("Projects"), QStringLiteral("Back online")), false, true);
        window.resize(480, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The labels exist, as they do once the pointer has been over the rows.
        ThemedLabel *label = first->messageLabel();
        second->messageLabel();
        before->setFocus();

        // Reaching `after` straight from `before` shows that neither row nor its label takes a Tab
        // stop; on failure, the message names the class that got focus.
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY2(after->hasFocus(), qPrintable(QStringLiteral("Tab went to %1").arg(
                                        QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                                    : QStringLiteral("nothing"))));
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(before->hasFocus());

        // A click 4 px in, at mid-height, lands on the message text.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, label->height() / 2));
        QVERIFY(label->hasFocus());
        // Ctrl+A selects all of the label's text, which must equal the whole message.
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(label->selectedText(), message);
    }
};

// Creates the application object and runs each private slot, along with each row of its data
// table.
QTEST_MAIN(tst_LogRow)
#include "tst_LogRow.moc"
