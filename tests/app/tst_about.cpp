// Help: the About box as the editor draws it, and the user guide opened through the desktop's
// services, or a message naming it where nothing can open it.
#include "apptestsupport.h"
#include "dialoganswers.h"
#include "userguide.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

// Sets up its own home and window instead of using EditorTestCase, and also shows the window and
// waits until it is exposed, so that the About box is centred on a real on-screen geometry.
class TestAbout : public QObject
{
    Q_OBJECT

public slots:
    // Registered by name through QDesktopServices::setUrlHandler, so it must be a slot. Each file
    // URL the editor asks the desktop to open is recorded in `opened` instead of being launched.
    void open(const QUrl &url) { opened << url; }

private:
    std::unique_ptr<EditorHome> home;
    std::unique_ptr<EditorWindow> editor;
    QList<QUrl> opened;

    // Searches every QAction under the window, not only the Help menu, and returns the first whose
    // text matches exactly, or null when none does; the tests call trigger() on the result without
    // checking it.
    QAction *helpEntry(const QString &text) const
    {
        for (QAction *action : editor->window->findChildren<QAction *>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

private slots:
    // A one-preset library gives the window something to load. `opened` is cleared so that URLs
    // recorded by an earlier test are not counted.
    void init()
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(EditorHome::numberedNames(1));
        editor = std::make_unique<EditorWindow>();
        editor->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
        opened.clear();
    }
    void cleanup()
    {
        // Without this, the handler set by one test would stay in place for the next;
        // documentationUnopened relies on no handler from this object being registered.
        QDesktopServices::unsetUrlHandler("file");
        editor.reset();
        home.reset();
    }

    void aboutBox();
    void documentationOpensTheGuide();
    void documentationUnopened();
    void documentationMissing();
};

void TestAbout::aboutBox()
{
    MainWindow *window = editor->window.get();
    bool inspected = false;
    DialogAnswers answers;
    // `inspected` is set first so that the QVERIFY after trigger() can tell a box that never
    // appeared from one whose checks failed. A failing check inside returns only from this lambda,
    // but the test is still marked failed.
    answers.then(DialogAnswers::click("Ok", [&](QWidget *box) {
        inspected = true;
        QCOMPARE(box->parentWidget(), window);
        QCOMPARE(box->size(), QSize(300, 325));
        QCOMPARE(box->maximumSize(), QSize(300, 325));
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(box->styleSheet(), QString("QWidget{background: rgba(120,120,120, 255);}"));
        // Allows one pixel each way, because halving an odd width or height rounds.
        const QPoint offCentre = box->frameGeometry().center() - window->frameGeometry().center();
        QVERIFY(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1);

        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 5);
        QCOMPARE(labels.at(0)->text(), QString("Velkora Editor v2.0.3"));
        QCOMPARE(labels.at(0)->geometry(), QRect(0, 15, 300, 50));
        QCOMPARE(labels.at(0)->styleSheet(), QString("font: bold 16pt;"));
        QCOMPARE(labels.at(1)->text(), QString("Application Firmware Version: 2.0.3\n\nDevice Not Connected"));
        QCOMPARE(labels.at(1)->geometry(), QRect(0, 50, 300, 100));
        QCOMPARE(labels.at(1)->styleSheet(), QString("font: 12pt;"));
        // The credits are checked by shape, not by text: five lines with the third empty and the
        // other four non-blank, for example two lines, a blank line, then two lines.
        const QStringList credits = labels.at(2)->text().split('\n');
        QCOMPARE(credits.size(), 5);
        QVERIFY(credits.at(2).isEmpty());
        QCOMPARE(credits.filter(QRegularExpression("\\S")).size(), 4);
        QCOMPARE(labels.at(2)->geometry(), QRect(0, 160, 300, 90));
        QCOMPARE(labels.at(2)->styleSheet(), QString("font:  12pt;"));
        for (QLabel *label : labels.mid(0, 3))
            QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(labels.at(3)->geometry(), QRect(0, 245, 60, 80));
        QCOMPARE(labels.at(4)->geometry(), QRect(190, 240, 140, 140));
        // Labels 3 and 4 are the two pictures; each must have a pixmap loaded and be scaled to its
        // geometry.
        for (QLabel *picture : labels.mid(3)) {
            QVERIFY(picture->hasScaledContents());
            QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(picture->styleSheet(), QString("QWidget{background-color: transparent;}"));
        }
        auto *ok = DialogAnswers::button(box, "Ok");
        QCOMPARE(ok->geometry(), QRect(115, 275, 70, 28));
        QCOMPARE(ok->styleSheet(), window->blueButtonStyle);
        QVERIFY(!window->blueButtonStyle.isEmpty());
    }));
    // trigger() returns only after the modal box has been answered from the DialogAnswers timer,
    // so `inspected` and the absence of a modal widget can be checked straight after.
    helpEntry("About")->trigger();
    QVERIFY(inspected);
    QCOMPARE(answers.unexpected, 0);
    QVERIFY(!QApplication::activeModalWidget());
    // Built anew each time.
    answers.then(DialogAnswers::click("Ok"));
    // DialogAnswers skips a widget equal to the last one it handled, so `seen` reaches 2 only if
    // this trigger shows a different box object.
    helpEntry("About")->trigger();
    QCOMPARE(answers.seen.size(), 2);
}

void TestAbout::documentationOpensTheGuide()
{
    // No answers are queued, so any dialog the editor shows would be counted and closed; the empty
    // `seen` proves the guide opened without a message.
    QDesktopServices::setUrlHandler("file", this, "open");
    DialogAnswers answers;
    helpEntry("Documentation")->trigger();
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.at(0).isLocalFile());
    const QString path = opened.at(0).toLocalFile();
    QCOMPARE(QFileInfo(path).fileName(), QString("user-guide.html"));
    QFile guide(path);
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QVERIFY(guide.readAll().contains("<title>Velkora Editor"));
    QCOMPARE(answers.seen, QStringList());
}

// Where nothing opens local pages, the user is told where the guide is.
void TestAbout::documentationUnopened()
{
    DialogAnswers answers;
    answers.then(DialogAnswers::click("OK"));
    helpEntry("Documentation")->trigger();
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen.at(0).contains(userGuidePath()), qPrintable(answers.seen.at(0)));
}

void TestAbout::documentationMissing()
{
    // The guide beside the executable is moved aside and restored before any check runs. A failing
    // QCOMPARE returns from the test, and checking first could leave the file renamed for later
    // tests.
    const QString guide = QCoreApplication::applicationDirPath() + "/user-guide.html";
    const QString aside = guide + ".aside";
    QVERIFY(QFile::rename(guide, aside));
    // The handler is in place so that any attempt to open the missing guide would be recorded;
    // none may come, and the message names installedUserGuidePath() instead.
    QDesktopServices::setUrlHandler("file", this, "open");
    DialogAnswers answers;
    answers.then(DialogAnswers::click("OK"));
    helpEntry("Documentation")->trigger();
    QVERIFY(QFile::rename(aside, guide));
    QCOMPARE(opened.size(), 0);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen.at(0).contains(installedUserGuidePath()), qPrintable(answers.seen.at(0)));
}

VELKORA_TEST_MAIN(TestAbout)
#include "tst_about.moc"
