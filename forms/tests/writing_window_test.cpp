// The writing window on the offscreen platform: layout numbers, the popup
// menu, the shortcut rules and the settings marks.
#include "tests/support/qt_test.h"
#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/tests/window_globals.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/scratch_folder.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Tests the writing window on the offscreen platform, against a fake 1920 by 1080 screen and a
// scratch folder holding the side files. Qt Test runs init before each test slot and cleanup after
// it, so every test gets fresh global windows and deletes them again. Each slot ending in _data
// feeds rows to the slot of the same name without the suffix. Tests that send keys or events call
// showActive first, because those need the window shown, active and the editor holding focus.
class WritingWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The screen and folder are made before FormCreate, which sizes the window to the screen as
    // createsAtScreenSizeWithDesignedParts checks.
    void init()
    {
        screen_ = std::make_unique<platform::FakeScreen>(1920, 1080);
        folder_ = std::make_unique<platform::ScratchFolder>(platform::ScratchFolder::allSideFiles());
        Form1 = new TForm1;
        Form1->FormCreate();
        Form2 = new TForm2; // its loader is not run: the design values stay
        Form3 = new TForm3;
        Form3->FormCreate();
    }

    // The windows go first, while the screen and folder they were built on still exist;
    // deleteWindows also nulls the globals, so the next init starts with none.
    void cleanup()
    {
        deleteWindows();
        screen_.reset();
        folder_.reset();
    }

    // Left is (screen − area) / 2 with C++ signed division, which truncates toward zero: 1219 / 2
    // gives 609, −20 / 2 gives −10, and −1 / 2 gives 0 rather than −1.
    void centresWithSignedDivision_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("left");
        QTest::newRow("700 on 1920") << 1920 << 700 << 610;
        QTest::newRow("701 on 1920") << 1920 << 701 << 609;
        QTest::newRow("wider than the screen") << 1280 << 1300 << -10;
        QTest::newRow("one pixel wider") << 1280 << 1281 << 0;
    }

    // FormResize is called directly after the width changes; the label must share the text area's
    // left edge, and both tops stay fixed whatever the width.
    void centresWithSignedDivision()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, areaWidth);
        QFETCH(int, left);
        screen_->resize(screenWidth, 1080);
        Form1->Memo1->SetAreaWidth(areaWidth);
        Form1->FormResize();
        QCOMPARE(Form1->Memo1->x(), left);
        QCOMPARE(Form1->Label1->x(), left);
        QCOMPARE(Form1->Memo1->y(), 125);
        QCOMPARE(Form1->Label1->y(), 106);
    }

    // The expected places agree with x = (1920 − width) / 2 and y = (1080 − height) / 3, truncated
    // toward zero: (1080 − 346) / 3 gives 244, and (1080 − 1090) / 3 gives −3.
    void placesSmallWindows_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("settings on 1920x1080") << QSize(279, 346) << QPoint(820, 244);
        QTest::newRow("about on 1920x1080") << QSize(500, 234) << QPoint(710, 282);
        QTest::newRow("one pixel larger") << QSize(1921, 1081) << QPoint(0, 0);
        QTest::newRow("much larger") << QSize(1930, 1090) << QPoint(-5, -3);
    }

    void placesSmallWindows()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, place);
        QWidget w(nullptr, Qt::FramelessWindowHint);
        w.resize(window);
        TForm1::PlaceSmallWindow(&w);
        QCOMPARE(w.pos(), place);
    }

    // The default caption uses an em dash, and the menu's captions and shortcuts are compared in
    // their order in the menu.
    void createsAtScreenSizeWithDesignedParts()
    {
        QCOMPARE(Form1->size(), QSize(1920, 1080));
        QVERIFY(!Form1->Memo1->IsTextModified());
        QCOMPARE(CurrentFilePath, QStringLiteral("Untitled.txt"));
        QCOMPARE(Form1->Caption(), QStringLiteral("Quelmar \u2014 Untitled.txt"));
        QCOMPARE(Form1->Memo1->geometry(), QRect(490, 125, 700, 550));
        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(221, 235, 205));
        QStringList captions, shortcuts;
        for (QAction* a : Form1->PopupMenu1->actions()) {
            captions << a->text();
            shortcuts << a->shortcut().toString();
        }
        QCOMPARE(captions,
                 (QStringList{"New file", "Open file", "Save file", "Save file as", "Settings", "About", "Exit"}));
        QCOMPARE(shortcuts, (QStringList{"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+D", "F2", "F1", "Ctrl+Q"}));
    }

    // A context-menu event goes straight to each widget, including the editor's viewport, where
    // the editor's mouse events land. The menu is hidden after each check so the next one starts
    // closed.
    void rightClickAnywhereOpensThePopupMenu()
    {
        showActive();
        Form1->Label1->show();
        QWidget* targets[] = {Form1, Form1->Label1, Form1->Memo1, Form1->Memo1->editor()->viewport()};
        for (QWidget* target : targets) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(target, &e);
            QVERIFY2(Form1->PopupMenu1->isVisible(), qPrintable(target->objectName()));
            Form1->PopupMenu1->hide();
        }
    }

    // Typing "ab" first gives the final Tab check a text to compare: Tab must not insert anything.
    void windowShortcutsWinOverTheText()
    {
        showActive();
        auto* editor = Form1->Memo1->editor();
        QTest::keyClicks(editor, "ab");
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QAction* action;
        } keys[] = {
            {Qt::Key_N, Qt::ControlModifier, Form1->New1},      {Qt::Key_O, Qt::ControlModifier, Form1->Openfile1},
            {Qt::Key_S, Qt::ControlModifier, Form1->Savefile1}, {Qt::Key_D, Qt::ControlModifier, Form1->Savefileas1},
            {Qt::Key_Q, Qt::ControlModifier, Form1->Exit1},     {Qt::Key_F1, Qt::NoModifier, Form1->About1},
            {Qt::Key_F2, Qt::NoModifier, Form1->Settings1},
        };
        for (const Key& k : keys) {
            // Only who receives the key is under test, not what the command does.
            QObject::disconnect(k.action, &QAction::triggered, Form1, nullptr);
            // The spy counts the action's own triggered signal, which still fires after the
            // window's handlers were disconnected.
            QSignalSpy spy(k.action, &QAction::triggered);
            QTest::keyClick(editor, k.key, k.modifiers);
            QCOMPARE(spy.count(), 1);
        }
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(editor->toPlainText(), QStringLiteral("ab"));
    }

    // With the settings window active, Ctrl+Q must not reach the writing window's Exit action. Its
    // handler is still connected here, so a trigger would also run the command.
    void f1OpensAboutAndShortcutsSleepInOtherWindows()
    {
        showActive();
        QTest::keyClick(Form1->Memo1->editor(), Qt::Key_F1);
        QVERIFY(Form3->isVisible());
        Form3->hide();
        QSignalSpy exit(Form1->Exit1, &QAction::triggered);
        Form2->show();
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTest::keyClick(Form2, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exit.count(), 0);
    }

    // Opening settings copies the current caption into Label2, with a space on each side; later
    // caption changes leave the label as it was until the window closes.
    void settingsMarksFollowTheSettingsWindow()
    {
        showActive();
        Form1->SetCaption(QStringLiteral("Quelmar - notes.rtf"));
        Form1->Settings1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QVERIFY(Form1->Memo1->IsFrameVisible());
        QVERIFY(Form1->Label1->isVisible());
        QCOMPARE(Form1->Label2->text(), QStringLiteral(" Quelmar - notes.rtf "));
        Form1->SetCaption(QStringLiteral("later"));
        QCOMPARE(Form1->Label2->text(), QStringLiteral(" Quelmar - notes.rtf "));
        Form2->close();
        QVERIFY(!Form1->Memo1->IsFrameVisible());
        QVERIFY(!Form1->Label1->isVisible());
        QVERIFY(!Form1->Label2->isVisible());
    }

    // Turning the frame on keeps the text area's outer geometry and shrinks the editor by one
    // pixel on each side. The text, the caret position and the modified flag all survive the
    // toggle, and hiding the frame after ClearModified must not mark the text modified.
    void frameKeepsOuterSizeTextCaretAndFlag()
    {
        showActive();
        auto* editor = Form1->Memo1->editor();
        QTest::keyClicks(editor, "hello");
        QTextCursor c = editor->textCursor();
        c.setPosition(2);
        editor->setTextCursor(c);
        const QRect outer = Form1->Memo1->geometry();
        const QRect inner = editor->geometry();
        Form1->Memo1->SetFrameVisible(true);
        QCOMPARE(Form1->Memo1->geometry(), outer);
        QCOMPARE(editor->geometry(), inner.adjusted(1, 1, -1, -1));
        QCOMPARE(inner.size(), outer.size() - QSize(2, 2));
        QCOMPARE(editor->toPlainText(), QStringLiteral("hello"));
        QCOMPARE(editor->textCursor().position(), 2);
        QVERIFY(Form1->Memo1->IsTextModified());
        Form1->Memo1->ClearModified();
        Form1->Memo1->SetFrameVisible(false);
        QVERIFY(!Form1->Memo1->IsTextModified());
    }

private:
    // Waiting for activation and then for the editor's focus makes key clicks and focus checks in
    // the tests land on the editor.
    void showActive()
    {
        Form1->setGeometry(0, 0, 1920, 1080);
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTRY_VERIFY(Form1->Memo1->editor()->hasFocus());
    }

    std::unique_ptr<platform::FakeScreen> screen_;
    std::unique_ptr<platform::ScratchFolder> folder_;
};

QT_TEST_CLASS(WritingWindowTest);
#include "writing_window_test.moc"
