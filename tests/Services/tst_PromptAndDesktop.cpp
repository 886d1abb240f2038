/*
 * Drives DialogPasswordPrompt through its real dialog, and QtDesktop through Qt's URL-handler and
 * clipboard hooks. Each prompt test finds the visible dialog among the top-level widgets and acts
 * on it the way a user would. It then checks the Done callback: exactly one answer, either the
 * typed text or nullopt for a cancel, and no answer at all once the context object is gone.
 * cleanup deletes leftover top-level widgets, so every test starts with no dialog open.
 */
#include "DialogPasswordPrompt.h"
#include "Patience.h"
#include "QtDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

ShareSpec spec(const QString &name, const QString &user, const QString &host)
{
    ShareSpec s;
    s.name = name;
    s.user = user;
    s.host = host;
    return s;
}

// Returns the first visible QDialog, or null when none is showing. The tests expect at most one
// dialog at a time.
QDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Matches on the exact button text and returns null when no button has it.
QPushButton *button(QDialog *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

struct Answers
{
    QList<std::optional<QString>> received;
    // Every call appends an answer, so the size of received reveals a second answer. The Answers
    // object must outlive the prompt's use of the callback.
    PasswordPrompt::Done recorder()
    {
        return [this](const std::optional<QString> &password) { received << password; };
    }
};

} // namespace

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class TestPromptAndDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void answers_data();
    void answers();
    void textsArePlain();
    void goneContextGetsNoAnswer();
    void openFolderHandsOverTheExactPath_data();
    void openFolderHandsOverTheExactPath();
    void copyTextReplacesTheClipboard();
};

void TestPromptAndDesktop::cleanup()
{
    qDeleteAll(QApplication::topLevelWidgets());
}

void TestPromptAndDesktop::answers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::addRow("connect") << "s3cret pässword" << "Connect" << std::optional<QString>("s3cret pässword");
    // An empty field still connects and answers with an empty string, which is not nullopt, so it
    // stays distinct from a cancel.
    QTest::addRow("connect with an empty field") << "" << "Connect" << std::optional<QString>("");
    QTest::addRow("return key connects") << "pw" << "Return" << std::optional<QString>("pw");
    QTest::addRow("cancel") << "typed anyway" << "Cancel" << std::optional<QString>();
    QTest::addRow("escape cancels") << "typed anyway" << "Escape" << std::optional<QString>();
}

void TestPromptAndDesktop::answers()
{
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QObject context;
    Answers answers;
    DialogPasswordPrompt prompt;

    prompt.ask(spec("Media", "anna", "nas.local"), &context, answers.recorder());

    QDialog *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    // Nothing may be answered before the user acts.
    QVERIFY(answers.received.isEmpty());
    auto *field = dialog->findChild<QLineEdit *>();
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    field->insert(typed);
    if (action == "Return")
        QTest::keyClick(field, Qt::Key_Return);
    else if (action == "Escape")
        QTest::keyClick(field, Qt::Key_Escape);
    else
        button(dialog, action)->click();
    // A second closing must not answer again.
    dialog->reject();

    // Exactly one answer must arrive, even though reject() was called after the first closing.
    QTRY_COMPARE_WITH_TIMEOUT(answers.received.size(), 1, Patience::ms);
    QTEST(answers.received.first(), "expected");
    QTRY_VERIFY_WITH_TIMEOUT(!openDialog(), Patience::ms);
}

void TestPromptAndDesktop::textsArePlain()
{
    QObject context;
    Answers answers;
    DialogPasswordPrompt prompt;

    // The markup and the entity must show up literally in the labels, not be rendered. The empty
    // user name is also covered here.
    prompt.ask(spec("<b>Media</b> &amp;", "", "<i>nas</i>"), &context, answers.recorder());

    QDialog *dialog = openDialog();
    QVERIFY(dialog);
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    // With no user name, the second label names only the host.
    QCOMPARE(texts, (QStringList{"Password for <b>Media</b> &amp;",
                                 "Enter the password for this share on <i>nas</i>. It isn’t saved."}));
    QVERIFY(button(dialog, "Connect"));
    QVERIFY(button(dialog, "Cancel"));
}

void TestPromptAndDesktop::goneContextGetsNoAnswer()
{
    Answers answers;
    DialogPasswordPrompt prompt;
    {
        QObject context;
        prompt.ask(spec("Media", "anna", "nas.local"), &context, answers.recorder());
        QVERIFY(openDialog());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!openDialog(), Patience::ms);
    // Delivers any queued events, so that a late answer would arrive before the check below.
    QCoreApplication::processEvents();
    QVERIFY(answers.received.isEmpty());
}

void TestPromptAndDesktop::openFolderHandsOverTheExactPath_data()
{
    QTest::addColumn<QString>("path");

    // Each row holds characters a URL conversion can change: spaces, "#" and "?" (fragment and
    // query), a "%20" that must stay literal, and non-ASCII text.
    QTest::addRow("spaces") << "/run/user/1000/gvfs/smb-share:server=nas,share=my files";
    QTest::addRow("hash and question mark") << "/media/a#b?c";
    QTest::addRow("percent sequence") << "/media/100%20done";
    QTest::addRow("non-ASCII") << "/media/Bücher ☃";
}

void TestPromptAndDesktop::openFolderHandsOverTheExactPath()
{
    QFETCH(QString, path);
    UrlCatcher catcher;
    // Any file URL the desktop is asked to open reaches the catcher's open slot instead of a real
    // file manager.
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    QtDesktop().openFolder(path);

    // The handler is removed before the checks, so a failed check does not leave it pointing at
    // the catcher as the catcher goes out of scope.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls.first().isLocalFile());
    QCOMPARE(catcher.urls.first().toLocalFile(), path);
}

void TestPromptAndDesktop::copyTextReplacesTheClipboard()
{
    // Seeds the clipboard with other text, so the check shows it was replaced.
    QGuiApplication::clipboard()->setText("before");
    QtDesktop().copyText("smb://anna@nas.local/Media <b>");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("smb://anna@nas.local/Media <b>"));
}

QTEST_MAIN(TestPromptAndDesktop)
#include "tst_PromptAndDesktop.moc"
