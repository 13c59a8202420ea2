// How the small windows behave towards the writing window on any desktop:
// the settings marks never outlive the settings window,
// the about window answers Escape, and the drop-down lists show whole names.
#include "tests/support/qt_test.h"
#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/tests/window_globals.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/scratch_folder.h"
#include "text/area/text_area.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class WindowMannersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<platform::FakeScreen>(1920, 1080);
        folder_ = std::make_unique<platform::ScratchFolder>(platform::ScratchFolder::allSideFiles());
        Form1 = new TForm1;
        Form1->FormCreate();
        Form2 = new TForm2; // its loader is not run: the design values stay
        Form3 = new TForm3;
        Form3->FormCreate();
        Form1->setGeometry(0, 0, 1920, 1080);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup()
    {
        deleteWindows();
        screen_.reset();
        folder_.reset();
    }

    // Every way of closing takes the marks away, and an activation the
    // window system reports late cannot bring them back.
    void marksNeverOutliveTheSettingsWindow_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window closed") << 2;
    }

    void marksNeverOutliveTheSettingsWindow()
    {
        QFETCH(int, way);
        Form1->Settings1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QVERIFY(Form1->Label1->isVisible());
        QVERIFY(Form1->Label2->isVisible());
        if (way == 0)
            Form2->Button1->click();
        else if (way == 1)
            QTest::keyClick(Form2->Edit1, Qt::Key_Escape);
        else
            Form2->close();
        QVERIFY(!Form2->isVisible());
        Form2->FormActivate();
        QVERIFY(!Form1->Label1->isVisible());
        QVERIFY(!Form1->Label2->isVisible());
        QVERIFY(!Form1->Memo1->IsFrameVisible());
    }

    void escapeClosesTheAboutWindowAndFocusesTheText()
    {
        Form1->About1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QTest::keyClick(Form3, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(Form3->isVisible());
        QTest::keyClick(Form3, Qt::Key_Escape);
        QVERIFY(!Form3->isVisible());
        QTRY_VERIFY(Form1->isActiveWindow());
        QTRY_VERIFY(Form1->Memo1->focusProxy()->hasFocus());
    }

    // The closed boxes keep their designed widths (92 and 44 pixels), too
    // narrow for "Lucida Console" or beside a scroll bar; the open lists
    // show every entry whole.
    void dropDownListsShowWholeEntries()
    {
        Form1->Settings1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        for (forms::TComboBox* box : {Form2->ComboBox1, Form2->ComboBox2}) {
            const int closedWidth = box->width();
            box->showPopup();
            QAbstractItemView* list = box->view();
            QTRY_VERIFY(list->isVisible());
            for (int i = 0; i < box->count(); ++i) {
                const QString entry = box->itemText(i);
                QVERIFY2(list->visualRect(list->model()->index(i, 0)).width()
                             >= list->fontMetrics().horizontalAdvance(entry) + 4,
                         qPrintable(entry));
            }
            QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0));
            box->hidePopup();
            QCOMPARE(box->width(), closedWidth);
        }
    }

private:
    std::unique_ptr<platform::FakeScreen> screen_;
    std::unique_ptr<platform::ScratchFolder> folder_;
};

QT_TEST_CLASS(WindowMannersTest);
#include "window_manners_test.moc"
