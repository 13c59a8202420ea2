// The failure convention and the window set of the application object.
#include "app/application.h"
#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/scratch_folder.h"
#include "tests/support/qt_test.h"
#include "text/area/text_area.h"

#include <QAction>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

// Tests the application's failure convention, its command-line parsing and the windows' life
// cycle, all against the one TApplication made in this file's main.
class ApplicationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ErrorBoxText adds a full stop only after a last character above '.', so "a/" gains one ('/'
    // comes right after '.'), while comma, hyphen, space, ')' and '"', all below it, do not.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream read error"
                                << "Stream read error.";
        QTest::newRow("digit") << "JPEG error #42"
                               << "JPEG error #42.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("space") << "a "
                               << "a ";
        QTest::newRow("parenthesis") << "(.gif)"
                                     << "(.gif)";
        QTest::newRow("quotation mark") << "\"x\""
                                        << "\"x\"";
        QTest::newRow("slash (above the full stop)") << "a/"
                                                     << "a/.";
        QTest::newRow("non-ASCII") << "\u0416"
                                   << "\u0416.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void commandLineFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << QStringList{"quelmar"} << "";
        QTest::newRow("one") << QStringList{"quelmar", "notes.rtf"} << "notes.rtf";
        QTest::newRow("several: the first") << QStringList{"quelmar", "/a b/one.txt", "two.txt"} << "/a b/one.txt";
        QTest::newRow("options skipped") << QStringList{"quelmar", "--verbose", "notes.txt"} << "notes.txt";
        // "--y" starts with a hyphen, so it is skipped like "-x"; only the exact "--" ends the
        // options.
        QTest::newRow("only options") << QStringList{"quelmar", "-x", "--y"} << "";
        // After "--" every argument counts as a name, so one starting with a hyphen is returned.
        QTest::newRow("after --, a name like an option") << QStringList{"quelmar", "--", "-draft.txt"} << "-draft.txt";
        QTest::newRow("a lone hyphen is a name") << QStringList{"quelmar", "-"} << "-";
        // The scan starts at index 1, so the program's own name is never returned, even when it
        // looks like a file.
        QTest::newRow("the program's own name never") << QStringList{"/usr/bin/quelmar.txt"} << "";
    }

    void commandLineFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QCOMPARE(CommandLineFile(arguments), file);
    }

    // The throwing slot is caught in TApplication::notify, which shows one box and returns, so the
    // loop keeps dispatching.
    void aFailingHandlerShowsTheBoxAndTheProgramGoesOn()
    {
        platform::ScopedMessageBoxes boxes;
        auto* app = static_cast<TApplication*>(QCoreApplication::instance());
        QWidget w;
        QAction failing(&w);
        int after = 0;
        connect(&failing, &QAction::triggered, &w,
                [] { throw std::runtime_error("Unknown picture file extension (.gif)"); });
        // Both timers are queued for the same loop; the second one firing proves that the loop
        // survived the throw.
        QTimer::singleShot(0, &failing, &QAction::trigger);
        QTimer::singleShot(0, &w, [&] { ++after; });
        QTRY_COMPARE(after, 1);
        QCOMPARE(boxes.fake.shown.size(), size_t(1));
        QCOMPARE(boxes.fake.shown[0].caption, app->Title);
        QCOMPARE(boxes.fake.shown[0].text, QStringLiteral("Unknown picture file extension (.gif)"));
    }

    // Running out of memory in a handler says so in the designed words,
    // and the program carries on.
    void runningOutOfMemoryShowsItsBox()
    {
        platform::ScopedMessageBoxes boxes;
        QWidget w;
        QAction failing(&w);
        int after = 0;
        connect(&failing, &QAction::triggered, &w, [] { throw std::bad_alloc(); });
        QTimer::singleShot(0, &failing, &QAction::trigger);
        QTimer::singleShot(0, &w, [&] { ++after; });
        QTRY_COMPARE(after, 1);
        QCOMPARE(boxes.fake.shown.size(), size_t(1));
        // ExceptionText turns bad_alloc into "Out of memory", and ErrorBoxText adds the full stop
        // because 'y' is above '.'.
        QCOMPARE(boxes.fake.shown[0].text, QStringLiteral("Out of memory."));
    }

    void windowsAreCreatedInOrderAndCloseEndsTheLoop()
    {
        // The fake records each box shown and gives the queued answers in order.
        platform::ScopedMessageBoxes boxes;
        platform::ScratchFolder folder(platform::ScratchFolder::allSideFiles());
        auto* app = static_cast<TApplication*>(QCoreApplication::instance());
        app->CreateWindows();
        // CreateWindows runs each FormCreate under RunHandler, so a failure would appear here as a
        // recorded box, not as a throw.
        QCOMPARE(boxes.fake.errors(), QStringList());
        QVERIFY(!Form1->Memo1->IsTextModified());
        QVERIFY(Form1 && Form2 && Form3);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(Form1->size(), screen.size());
        // ShowMainWindow clears the start-up flag, so repeated messages are no longer suppressed,
        // and shows Form1 over the whole screen.
        app->ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(Form1->geometry(), screen);
        QCOMPARE(Form1->Memo1->x(), (screen.width() - 700) / 2);
        QVERIFY(!Form2->isVisible() && !Form3->isVisible());

        // Declining keeps everything; agreeing ends the loop.
        QTest::keyClicks(Form1->Memo1->focusProxy(), "words");
        // The first exit question is answered No; the second one, raised by close() below, is
        // answered Yes.
        boxes.fake.answers = {platform::Answer::No, platform::Answer::Yes};
        QTimer::singleShot(0, Form1, [] { Form1->Exit1->trigger(); });
        bool keptAfterNo = false;
        // Fifty milliseconds later the window must still be visible with its text modified;
        // closing then asks again.
        QTimer::singleShot(50, Form1, [&] {
            keptAfterNo = Form1->isVisible() && Form1->Memo1->IsTextModified();
            Form1->close();
        });
        // This guard ends the loop with 99 after five seconds, so a hang fails the comparison with
        // 0 instead of blocking the run.
        QTimer::singleShot(5000, app, [] { QCoreApplication::exit(99); });
        QCOMPARE(app->exec(), 0);
        QVERIFY(keptAfterNo);
        QCOMPARE(boxes.fake.shown.size(), size_t(2));
        QCOMPARE(boxes.fake.shown[0].text,
                 QStringLiteral("There is an unsaved data in Untitled.txt, are you sure you want to exit?"));
        // DestroyWindows deletes Form3, then Form2, then any journal, then Form1, nulls each
        // window pointer and clears CurrentFilePath.
        app->DestroyWindows();
        QVERIFY(!Form1 && !Form2 && !Form3);
        QVERIFY(CurrentFilePath.isEmpty());
    }
};

QT_TEST_CLASS(ApplicationTest);

// The class under test is the application object itself, so this program
// makes its own in place of the shared main's.
int main(int argc, char** argv)
{
    // The tests reach the application through QCoreApplication::instance(), so it must exist
    // before they run.
    TApplication app(argc, argv);
    return qt_test::runRegistered(argc, argv);
}

#include "application_test.moc"
