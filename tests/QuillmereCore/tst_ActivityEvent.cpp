/*
 * Tests ActivityEvent's JSON form in both directions. toJson writes one element, encode writes a
 * compact list, and fromJson reads an element back, accepting some loose input and refusing
 * malformed input. Two helpers build the same event in both forms: sample builds it in memory and
 * validElement builds it as JSON. Most tests change or remove one key of validElement and compare
 * the result with a sample. Dates are written in UTC to whole seconds and must read back as
 * written.
 */
#include "ActivityEvent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using Kind = ActivityEvent::Kind;

class TestActivityEvent : public QObject
{
    Q_OBJECT

private:
    // Parses an ISO 8601 text such as "2024-03-05T10:20:30Z". Qt returns an invalid QDateTime when
    // the text does not parse.
    static QDateTime utc(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

    // Builds one fixed event in which only the share name varies. encodesTheElementFormat checks
    // that sample("Projects").toJson() equals validElement(), so the two helpers must be changed
    // together.
    static ActivityEvent sample(std::optional<QString> shareName)
    {
        return ActivityEvent{QUuid(QStringLiteral("{6f1c2b3a-9d4e-4f5a-8b7c-0123456789ab}")),
                             utc("2024-03-05T10:20:30Z"), Kind::dropped, shareName,
                             QStringLiteral("Lost connection to nas")};
    }

    // The id is upper case and has no braces, although sample passes it in lower case with braces.
    // toJson must write this exact form for the comparison in encodesTheElementFormat to hold.
    static QJsonObject validElement()
    {
        return QJsonObject{
            {QStringLiteral("id"), QStringLiteral("6F1C2B3A-9D4E-4F5A-8B7C-0123456789AB")},
            {QStringLiteral("date"), QStringLiteral("2024-03-05T10:20:30Z")},
            {QStringLiteral("kind"), QStringLiteral("dropped")},
            {QStringLiteral("shareName"), QStringLiteral("Projects")},
            {QStringLiteral("message"), QStringLiteral("Lost connection to nas")},
        };
    }

private Q_SLOTS:
    // Checks order as well as values: allKinds()[i] must have the raw value expected[i], and that
    // raw value must parse back to the same kind. The size is compared first, so a kind that is
    // added or removed fails here rather than indexing past the list.
    void kindsInOrderWithRawValues()
    {
        const QStringList expected = {
            QStringLiteral("mounted"),  QStringLiteral("unmounted"), QStringLiteral("dropped"),
            QStringLiteral("recovered"), QStringLiteral("failed"),   QStringLiteral("serverDown"),
            QStringLiteral("serverUp"), QStringLiteral("profile"),   QStringLiteral("info"),
        };
        const QList<Kind> kinds = ActivityEvent::allKinds();
        QCOMPARE(kinds.size(), expected.size());
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QCOMPARE(ActivityEvent::rawValue(kinds[i]), expected[i]);
            QCOMPARE(ActivityEvent::kindFromRawValue(expected[i]), std::optional<Kind>(kinds[i]));
        }
    }

    // Raw kinds must match exactly. Case is not folded, a prefix such as "drop" is not taken as a
    // match, surrounding spaces are not trimmed, and an empty string is refused.
    void unknownRawKindsAreRejected_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addRow("capitalised") << QStringLiteral("Mounted");
        QTest::addRow("a marker, not a kind") << QStringLiteral("drop");
        QTest::addRow("padded") << QStringLiteral(" info");
        QTest::addRow("empty") << QString();
    }
    void unknownRawKindsAreRejected()
    {
        QFETCH(QString, raw);
        QVERIFY(!ActivityEvent::kindFromRawValue(raw));
    }

    // A missing share name leaves the key out instead of writing null. That leaves four keys: id,
    // date, kind and message.
    void encodesTheElementFormat()
    {
        const QJsonObject with = sample(QStringLiteral("Projects")).toJson();
        QCOMPARE(with, validElement());

        const QJsonObject without = sample(std::nullopt).toJson();
        QVERIFY(!without.contains(QStringLiteral("shareName")));
        QCOMPARE(without.size(), 4);
    }

    // The file lists each entry's keys in the order id, date, kind, shareName, message, and
    // reads back what it wrote, text that needs escaping included.
    void encodesTheListInKeyOrder()
    {
        // The quote, backslash, curly quotes and newline in the share name, and the tab in the
        // message, all have to be escaped on output.
        ActivityEvent named = sample(QStringLiteral("Pro\"jects\\ “x”\n"));
        named.message = QStringLiteral("Mounted at /run/a\tb");
        const ActivityEvent unnamed = sample(std::nullopt);
        const QByteArray bytes = ActivityEvent::encode({named, unnamed});
        // No raw newline in the output shows two things: the list is written compact, and the
        // newline inside the share name came out as an escape.
        QVERIFY(!bytes.contains('\n'));

        const QList<QByteArray> keys{"\"id\":", "\"date\":", "\"kind\":", "\"shareName\":", "\"message\":"};
        // Each key is searched from where the previous key was found, so the five keys have to
        // appear in this order within the first object. "id" sits at index 2, just after the
        // opening "[{". A key that is not found gives -1 and fails the check.
        qsizetype at = 0;
        for (const QByteArray &key : keys) {
            const qsizetype found = bytes.indexOf(key, at);
            QVERIFY2(found > at || (at == 0 && found == 2), key.constData());
            at = found;
        }
        // Searching from index 3 skips the first "id", so this finds the second object's id. The
        // first object's closing brace must come before it, which shows the first object ends
        // before the second begins.
        QVERIFY(bytes.indexOf("}") < bytes.indexOf("\"id\":", 3));

        QJsonParseError error;
        const QJsonArray array = QJsonDocument::fromJson(bytes, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(array.size(), 2);
        QCOMPARE(ActivityEvent::fromJson(array.at(0)), std::optional<ActivityEvent>(named));
        QCOMPARE(ActivityEvent::fromJson(array.at(1)), std::optional<ActivityEvent>(unnamed));
        // An empty list encodes as "[]", with no whitespace.
        QCOMPARE(ActivityEvent::encode({}), QByteArray("[]"));
    }

    // Berlin is at UTC+1 on 5 March, so 12:20:30.750 local time becomes 11:20:30Z. The 750 ms are
    // dropped, not rounded up to :31.
    void writesWholeSecondsInUtc()
    {
        ActivityEvent event = sample(std::nullopt);
        event.date = QDateTime(QDate(2024, 3, 5), QTime(12, 20, 30, 750), QTimeZone("Europe/Berlin"));
        QCOMPARE(event.toJson().value(QStringLiteral("date")).toString(), QStringLiteral("2024-03-05T11:20:30Z"));
    }

    // An empty share name is its own row: it must come back present, not absent.
    void roundTrips_data()
    {
        QTest::addColumn<std::optional<QString>>("shareName");
        QTest::addRow("with share name") << std::optional<QString>(QStringLiteral("Projects"));
        QTest::addRow("without share name") << std::optional<QString>();
        QTest::addRow("empty share name") << std::optional<QString>(QString());
    }
    void roundTrips()
    {
        QFETCH(std::optional<QString>, shareName);
        const ActivityEvent event = sample(shareName);
        // Writes a one-element compact array, the same shape encode produces, and parses back its
        // first element.
        const QByteArray bytes = QJsonDocument(QJsonArray{event.toJson()}).toJson(QJsonDocument::Compact);
        const QJsonValue element = QJsonDocument::fromJson(bytes).array().first();
        QCOMPARE(ActivityEvent::fromJson(element), std::optional<ActivityEvent>(event));
    }

    // Whatever a date reads as, the log writes it back in a form it reads again; a date an
    // offset carries past either end of the four-digit years is refused on reading.
    void datesReadBackAsWritten_data()
    {
        // Offsets are applied before the year range is checked. 9999-12-31T23:59:59-01:00 is
        // 10000-01-01T00:59:59Z and is refused, while +01:00 gives 22:59:59Z in 9999.
        // 0001-01-01T00:30:00+01:00 is 23:30Z in year 0 and is refused, while -01:00 gives 01:30Z
        // in year 1.
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("readable");
        QTest::addRow("last second of 9999") << QStringLiteral("9999-12-31T23:59:59Z") << true;
        QTest::addRow("9999 behind UTC") << QStringLiteral("9999-12-31T23:59:59-01:00") << false;
        QTest::addRow("9999 ahead of UTC") << QStringLiteral("9999-12-31T23:59:59+01:00") << true;
        QTest::addRow("first second of year 1") << QStringLiteral("0001-01-01T00:00:00Z") << true;
        QTest::addRow("year 1 ahead of UTC") << QStringLiteral("0001-01-01T00:30:00+01:00") << false;
        QTest::addRow("year 1 behind UTC") << QStringLiteral("0001-01-01T00:30:00-01:00") << true;
        QTest::addRow("year 0") << QStringLiteral("0000-06-01T00:00:00Z") << false;
    }
    // For every readable row, the event read is encoded and read again, and the second read must
    // equal the first. Unreadable rows stop after checking that nothing was read.
    void datesReadBackAsWritten()
    {
        QFETCH(QString, date);
        QFETCH(bool, readable);
        QJsonObject element = validElement();
        element.insert(QStringLiteral("date"), date);
        const std::optional<ActivityEvent> read = ActivityEvent::fromJson(element);
        QCOMPARE(read.has_value(), readable);
        if (!read)
            return;
        const QJsonArray written = QJsonDocument::fromJson(ActivityEvent::encode({*read})).array();
        QCOMPARE(written.size(), 1);
        QCOMPARE(ActivityEvent::fromJson(written.first()), read);
    }

    // The loose parts. A null or missing shareName reads as absent, unknown keys are ignored, and
    // a lower-case id is accepted. 12:20:30+02:00 is the same instant as the sample's 10:20:30Z,
    // so the read event equals the sample.
    void decodesLenientParts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<ActivityEvent>("expected");

        QTest::addRow("shareName null is absent")
            << QStringLiteral("shareName") << QJsonValue(QJsonValue::Null) << sample(std::nullopt);
        QTest::addRow("shareName missing is absent")
            << QStringLiteral("shareName") << QJsonValue(QJsonValue::Undefined) << sample(std::nullopt);
        QTest::addRow("unknown key ignored")
            << QStringLiteral("colour") << QJsonValue(QStringLiteral("red")) << sample(QStringLiteral("Projects"));
        QTest::addRow("lower-case id")
            << QStringLiteral("id") << QJsonValue(QStringLiteral("6f1c2b3a-9d4e-4f5a-8b7c-0123456789ab"))
            << sample(QStringLiteral("Projects"));
        QTest::addRow("date with an offset")
            << QStringLiteral("date") << QJsonValue(QStringLiteral("2024-03-05T12:20:30+02:00"))
            << sample(QStringLiteral("Projects"));
    }
    // A row whose value is Undefined means "remove this key". Any other value replaces the key's
    // value in the valid element.
    void decodesLenientParts()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(ActivityEvent, expected);
        QJsonObject element = validElement();
        if (value.isUndefined())
            element.remove(key);
        else
            element.insert(key, value);
        QCOMPARE(ActivityEvent::fromJson(element), std::optional<ActivityEvent>(expected));
    }

    // id, date, kind and message are required. shareName is optional, but when present it must be
    // a string or null.
    void rejectsBadElements_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        const QJsonValue missing(QJsonValue::Undefined);

        // Adds one "… missing" row for each required key, with the row name formatted from the
        // key.
        for (const char *key : {"id", "date", "kind", "message"})
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << missing;
        QTest::addRow("message null") << QStringLiteral("message") << QJsonValue(QJsonValue::Null);
        QTest::addRow("id a number") << QStringLiteral("id") << QJsonValue(42);
        QTest::addRow("id not a UUID") << QStringLiteral("id") << QJsonValue(QStringLiteral("not-a-uuid"));
        QTest::addRow("id in braces")
            << QStringLiteral("id") << QJsonValue(QStringLiteral("{6F1C2B3A-9D4E-4F5A-8B7C-0123456789AB}"));
        // A date must be an ISO text that has both a time and a zone. A number of seconds, a date
        // without a time, a time without a zone, and a day that does not exist are all refused.
        QTest::addRow("date a number") << QStringLiteral("date") << QJsonValue(1709634030.0);
        QTest::addRow("date without time") << QStringLiteral("date") << QJsonValue(QStringLiteral("2024-03-05"));
        QTest::addRow("date without zone")
            << QStringLiteral("date") << QJsonValue(QStringLiteral("2024-03-05T10:20:30"));
        QTest::addRow("date impossible")
            << QStringLiteral("date") << QJsonValue(QStringLiteral("2024-02-30T10:20:30Z"));
        QTest::addRow("kind capitalised") << QStringLiteral("kind") << QJsonValue(QStringLiteral("Mounted"));
        QTest::addRow("kind is a marker") << QStringLiteral("kind") << QJsonValue(QStringLiteral("drop"));
        QTest::addRow("kind a number") << QStringLiteral("kind") << QJsonValue(0);
        QTest::addRow("shareName a number") << QStringLiteral("shareName") << QJsonValue(7);
        QTest::addRow("shareName an array") << QStringLiteral("shareName") << QJsonValue(QJsonArray{});
    }
    // Applies one bad key to an otherwise valid element, so a refusal here can only come from that
    // key.
    void rejectsBadElements()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject element = validElement();
        if (value.isUndefined())
            element.remove(key);
        else
            element.insert(key, value);
        QVERIFY(!ActivityEvent::fromJson(element));
    }

    // fromJson accepts only an object. An array holding a valid element, a string and null are all
    // refused.
    void rejectsNonObjects()
    {
        QVERIFY(!ActivityEvent::fromJson(QJsonValue(QJsonArray{validElement()})));
        QVERIFY(!ActivityEvent::fromJson(QJsonValue(QStringLiteral("event"))));
        QVERIFY(!ActivityEvent::fromJson(QJsonValue(QJsonValue::Null)));
    }
};

// Runs the tests without a GUI application. The moc output is included because the class with
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestActivityEvent)
#include "tst_ActivityEvent.moc"
