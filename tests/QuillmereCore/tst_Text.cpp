/*
 * Tests the Text helpers. Blank trimming strips spaces and tabs at both ends but keeps line
 * breaks. Slash trimming strips only slashes. A general trim takes any character set. Percent
 * decoding returns the input unchanged if any escape is malformed or the decoded bytes are not
 * valid UTF-8.
 */
#include "Text.h"

#include <QTest>

class TestText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trimmed_data();
    void trimmed();
    void percentDecoded_data();
    void percentDecoded();
};

void TestText::trimmed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blanks");
    QTest::addColumn<QString>("slashes");

    QTest::addRow("plain") << "a" << "a" << "a";
    QTest::addRow("blanks and tabs") << " \ta b\t " << "a b" << " \ta b\t ";
    QTest::addRow("line break stays") << "\na\n" << "\na\n" << "\na\n";
    QTest::addRow("slashes") << "//a//b/" << "//a//b/" << "a//b";
    // Blank trimming leaves the slash. Slash trimming stops at the outer spaces and changes
    // nothing.
    QTest::addRow("only trimmed characters") << " / " << "/" << " / ";
    QTest::addRow("empty") << "" << "" << "";
}

void TestText::trimmed()
{
    QFETCH(QString, text);
    QTEST(Text::trimmedBlanks(text), "blanks");
    QTEST(Text::trimmedSlashes(text), "slashes");
    // Strips any of '.', '[' and ']' from both ends, stopping at x.
    QCOMPARE(Text::trimmed(QStringLiteral(".[x].]"), u".[]"), QStringLiteral("x"));
}

void TestText::percentDecoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::addRow("no escape") << "plain text" << "plain text";
    QTest::addRow("blank") << "My%20Share" << "My Share";
    QTest::addRow("either letter case") << "%3a%3A" << "::";
    QTest::addRow("UTF-8") << "B%C3%BCcher" << QStringLiteral("Bücher");
    // Characters already outside ASCII pass through while the escape beside them decodes.
    QTest::addRow("non-ASCII left as is") << QStringLiteral("Bü%20cher") << QStringLiteral("Bü cher");
    QTest::addRow("escaped percent") << "50%25" << "50%";
    QTest::addRow("not hexadecimal") << "50%zz" << "50%zz";
    QTest::addRow("one digit") << "a%2" << "a%2";
    QTest::addRow("lone percent") << "%" << "%";
    // One malformed escape keeps the whole input, including the valid escape before it.
    QTest::addRow("one bad escape keeps all") << "%20%zz" << "%20%zz";
    QTest::addRow("not UTF-8") << "a%FF" << "a%FF";
    QTest::addRow("cut UTF-8 sequence") << "%C3" << "%C3";
}

void TestText::percentDecoded()
{
    QFETCH(QString, text);
    QTEST(Text::percentDecoded(text), "expected");
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_Text.moc"
