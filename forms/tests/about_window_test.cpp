// The about window: its artwork, the link area, placement and closing.
#include "tests/support/qt_test.h"

#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/tests/window_globals.h"
#include "media/picture_qt/image.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/fake_shell.h"
#include "platform/fakes/scratch_folder.h"
#include "text/area/text_area.h"

#include <QTest>

class AboutWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Form1 is built before Form3 because closing Form3 reactivates Form1 and focuses its text.
    void init()
    {
        folder_ = std::make_unique<platform::ScratchFolder>(platform::ScratchFolder::allSideFiles());
        Form1 = new TForm1;
        Form1->FormCreate();
        Form3 = new TForm3;
    }

    void cleanup()
    {
        // The windows are deleted first, and only then is the scratch folder removed.
        deleteWindows();
        folder_.reset();
    }

    void showsTheBuiltInArtwork()
    {
        QCOMPARE(Form3->size(), QSize(500, 234));
        QCOMPARE(Form3->windowTitle(), QStringLiteral("About Quelmar"));
        QCOMPARE(Form3->Image1->geometry(), QRect(0, 0, 500, 234));
        QCOMPARE(Form3->Image2->geometry(), QRect(128, 184, 137, 25));
        QCOMPARE(Form3->Image2->cursor().shape(), Qt::PointingHandCursor);
        const QImage shot = Form3->grab().toImage();
        // Reads a pixel in the top-left corner of the grabbed window, so the test needs the image
        // to have been painted.
        QCOMPARE(shot.pixelColor(2, 2).red() < 80, true); // the dark artwork, not an empty window
    }

    void placedOnceByTheSmallWindowRule_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("place");
        // In both rows x equals (screen width − 500) / 2: 710 for a 1920 screen and −50 for a 400
        // screen. The window is centred horizontally even when it does not fit.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(710, 282);
        QTest::newRow("smaller than the window") << QSize(400, 200) << QPoint(-50, -11);
    }

    void placedOnceByTheSmallWindowRule()
    {
        QFETCH(QSize, screen);
        QFETCH(QPoint, place);
        platform::FakeScreen fake(screen.width(), screen.height());
        Form3->FormCreate();
        QCOMPARE(Form3->pos(), place);
        // After a manual move, two About commands show the window again without placing it, so it
        // stays at (5, 5).
        Form3->move(5, 5);
        Form1->About1Click();
        Form1->About1Click();
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->pos(), QPoint(5, 5));
    }

    void linkOpensThePageAndStays()
    {
        // The fake shell records URLs instead of launching them.
        platform::FakeShell shell;
        Form1->About1Click();
        QVERIFY(QTest::qWaitForWindowExposed(Form3));
        // (10, 10) is in the link area's own coordinates, so the click lands inside its 137×25
        // rectangle.
        QTest::mouseClick(Form3->Image2, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(shell.opened.size(), size_t(1));
        QCOMPARE(shell.opened[0], QUrl(QStringLiteral("https://quelmar.app")));
        QVERIFY(Form3->isVisible());
    }

    void clickElsewhereClosesAndGivesTheTextTheFocus()
    {
        platform::FakeShell shell;
        Form1->setGeometry(0, 0, 800, 800);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->About1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        // (400, 30) lies on the artwork, well above the link strip at y 184–209, so the click
        // closes the window and opens nothing.
        QTest::mouseClick(Form3->Image1, Qt::LeftButton, {}, QPoint(400, 30));
        QVERIFY(!Form3->isVisible());
        QVERIFY(shell.opened.empty());
        // QTRY waits, because the focus only arrives after the window manager has activated Form1.
        QTRY_VERIFY(Form1->Memo1->focusProxy()->hasFocus());
    }

private:
    std::unique_ptr<platform::ScratchFolder> folder_;
};

QT_TEST_CLASS(AboutWindowTest);
#include "about_window_test.moc"
