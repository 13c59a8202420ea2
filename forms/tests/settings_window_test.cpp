// The settings window over the real writing window on the offscreen
// platform, with scripted dialogs, a fake sound service and a settings file
// in a folder of the test's own: the loader and its cascades, "Cancel",
// "Apply" and "OK", the handlers' failures and the keyboard rules.
#include "settings_window_fixture.h"
#include "tests/support/qt_test.h"

class SettingsWindowTest : public SettingsWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // A first start: no settings file, no "Untitled.txt". Every step runs,
    // so the defaults all apply and "Apply" writes the default file.
    void firstStartAppliesDefaultsAndApplyWritesThem()
    {
        start();
        QCOMPARE(failures, QStringList());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("700"));
        QCOMPARE(Form2->Edit2->text(), QStringLiteral("550"));
        QCOMPARE(Form2->ComboBox1->currentText(), QStringLiteral("Tahoma"));
        QCOMPARE(Form2->ComboBox2->currentText(), QStringLiteral("12"));
        QCOMPARE(Form2->Panel3->Color(), 0u);
        QCOMPARE(Form2->Edit3->text(), QStringLiteral("Backdrop.jpg"));
        QCOMPARE(Form2->Edit4->text(), QStringLiteral("ambience.mp3"));
        QCOMPARE(Form1->Color(), 13429469u);
        QCOMPARE(Form2->Panel19->Color(), 13429469u);
        QCOMPARE(Form1->Memo1->GetFontName(), QStringLiteral("Tahoma"));
        QCOMPARE(Form1->Memo1->GetFontSize(), 12);
        QCOMPARE(Form1->Memo1->editor()->toPlainText(), QString());
        QCOMPARE(Form1->Image1->Picture().Width(), kBackdropSize);
        QCOMPARE(Form2->Image1->size(), QSize(kSoundOnSize, kSoundOnSize));
        // The stored volume reaches the device the writing window opened; the
        // stored sound then opens anew, takes the slider's volume and plays
        // from its start.
        QCOMPARE(soundCommands(sound_->fake, afterWritingWindow_),
                 (QStringList{"play 1", "setaudio 1 volume 1000", "setaudio 1 volume 900", "close 1",
                              "open ambience.mp3", "setaudio 2 volume 900", "play 2"}));

        Form2->Button2Click();
        QCOMPARE(settingsFile(),
                 QByteArray("[Text]\nAreaWidth=700\nAreaHeight=550\nFontColor=0\n"
                            "LoadLastFile=1\nFontName=Tahoma\nFontSize=12\n"
                            "LastWorkingFilePath=Untitled.txt\n[Background]\n"
                            "BackgroundPicturePath=Backdrop.jpg\nBackgroundPictureVisible=1\n"
                            "BackgroundColor=13429469\n[Sound]\nSoundEnabled=1\n"
                            "SoundFilePath=ambience.mp3\nSoundVolume=900\n"));
    }

    void storedWidthRunsItsHandler_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("left");
        // 700 is the field's designed text: no change, no handler, no centring.
        QTest::newRow("700") << QByteArray("AreaWidth=700") << "700" << 490;
        QTest::newRow("800 re-centres") << QByteArray("AreaWidth=800") << "800" << 560;
        QTest::newRow("12345 shows in full") << QByteArray("AreaWidth=12345") << "12345" << -5212;
    }

    void storedWidthRunsItsHandler()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, field);
        QFETCH(int, left);
        start("[Text]\n" + stored + "\n");
        QCOMPARE(Form2->Edit1->text(), field);
        QCOMPARE(Form1->Memo1->GetAreaWidth(), field.toInt());
        QCOMPARE(Form1->Memo1->x(), left);
    }

    void storedPictureHiddenHoldsTheBackdrop()
    {
        start("[Background]\nBackgroundPicturePath=stored.png\nBackgroundPictureVisible=0\n");
        QVERIFY(Form1->Image1->isHidden());
        QVERIFY(!Form2->Edit3->isEnabled());
        QVERIFY(!Form2->Button3->isEnabled());
        QCOMPARE(Form1->Image1->Picture().Width(), kBackdropSize);
        Form2->CheckBox2->click();
        QVERIFY(!Form1->Image1->isHidden());
        QCOMPARE(Form1->Image1->Picture().Width(), kBackdropSize);
        QCOMPARE(Form2->Edit3->text(), QStringLiteral("stored.png"));
    }

    // One missing file no longer leaves the later settings unapplied.
    void loaderGoesOnPastAFailingStep()
    {
        sound_->fake.results["open"] = {0, platform::media_error::kFileNotFound};
        sound_->fake.texts[platform::media_error::kFileNotFound] = "The specified file was not found.";
        start("[Background]\nBackgroundPicturePath=missing.png\nBackgroundColor=255\n"
              "BackgroundPictureVisible=0\n[Sound]\nSoundFilePath=gone.mp3\n");
        QCOMPARE(failures.size(), 2);
        QVERIFY2(failures[0].startsWith(QStringLiteral("Cannot open file \"")), qPrintable(failures[0]));
        QVERIFY(failures[0].contains(QStringLiteral("missing.png")));
        QCOMPARE(failures[1], QStringLiteral("The specified file was not found."));
        QCOMPARE(Form1->Color(), 255u);
        QVERIFY(Form1->Image1->isHidden());
    }

    // The document loaded at start-up is the current document from then on.
    void lastDocumentBecomesCurrentAndMarksShowItsCaption()
    {
        QFile doc(QStringLiteral("notes.txt"));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("last words");
        doc.close();
        start("[Text]\nLastWorkingFilePath=notes.txt\n");
        QCOMPARE(failures, QStringList());
        QCOMPARE(Form1->Memo1->editor()->toPlainText(), QStringLiteral("last words"));
        QCOMPARE(CurrentFilePath, QStringLiteral("notes.txt"));
        QCOMPARE(Form1->Caption(), QStringLiteral("Quelmar - notes.txt"));

        showSettings();
        QVERIFY(Form1->Memo1->IsFrameVisible());
        QVERIFY(Form1->Label1->isVisible());
        QVERIFY(Form1->Label2->isVisible());
        QCOMPARE(Form1->Label2->text(), QStringLiteral(" Quelmar - notes.txt "));
        Form2->Button4Click();
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form1->Memo1->IsFrameVisible());
        QVERIFY(!Form1->Label1->isVisible());
        QVERIFY(!Form1->Label2->isVisible());
        QVERIFY(settingsFile().contains("LastWorkingFilePath=notes.txt\n"));
    }

    // Unchanged paths: the picture is not read again (the file changed on
    // disk meanwhile would show) and the sound plays on undisturbed.
    void cancelWithUnchangedPathsReloadsNothing()
    {
        start("[Background]\nBackgroundPicturePath=stored.png\n");
        writePicture(QStringLiteral("stored.png"), kPickedSize);
        showSettings();
        Form2->Edit1->SetText(QStringLiteral("900"));
        const size_t mark = sound_->fake.log.size();
        Form2->Button1->click();
        QCOMPARE(failures, QStringList());
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form1->Memo1->GetAreaWidth(), 700);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("700"));
        QCOMPARE(Form1->Image1->Picture().Width(), kStoredSize);
        QCOMPARE(soundCommands(sound_->fake, mark), QStringList());
        QCOMPARE(sound_->fake.current()->mode, platform::MediaMode::Playing);
        QCOMPARE(Form1->focusWidget(), Form1->Memo1->editor());
    }

    // A picture and a sound picked with "…" are taken back, their fields
    // too, so the next "OK" stores the paths the writer kept.
    void cancelAfterPickingTakesThePicksBack()
    {
        start("[Background]\nBackgroundPicturePath=stored.png\n[Sound]\nSoundFilePath=rain.mp3\n");
        files_->fake.picks = {QDir::current().absoluteFilePath(QStringLiteral("picked.png")),
                              QDir::current().absoluteFilePath(QStringLiteral("storm.mp3"))};
        Form2->Button3->click();
        Form2->Button5->click();
        QCOMPARE(Form1->Image1->Picture().Width(), kPickedSize);
        QCOMPARE(files_->fake.shown.front().fileName, QStringLiteral("stored.png"));
        QVERIFY(files_->fake.shown.front().preview);
        const size_t mark = sound_->fake.log.size();
        Form2->Button1->click();
        QCOMPARE(failures, QStringList());
        QCOMPARE(Form1->Image1->Picture().Width(), kStoredSize);
        QCOMPARE(soundCommands(sound_->fake, mark),
                 (QStringList{"close 3", "open rain.mp3", "setaudio 4 volume 900", "play 4"}));
        QCOMPARE(Form2->Edit3->text(), QStringLiteral("stored.png"));
        QCOMPARE(Form2->Edit4->text(), QStringLiteral("rain.mp3"));
        Form2->Button4Click();
        QVERIFY(settingsFile().contains("BackgroundPicturePath=stored.png\n"));
        QVERIFY(settingsFile().contains("SoundFilePath=rain.mp3\n"));
    }

    // Digits only, four typed characters; an emptied field raises the
    // integer error and leaves the text area as it was until a number comes.
    void widthFieldTypingAndTheIntegerError()
    {
        start();
        showSettings();
        forms::TEdit* width = Form2->Edit1;
        width->setFocus();
        width->end(false);
        QTest::keyClicks(width, "a5");
        QCOMPARE(width->text(), QStringLiteral("7005"));
        QTest::keyClicks(width, "6");
        QCOMPARE(width->text(), QStringLiteral("7005"));
        QCOMPARE(Form1->Memo1->GetAreaWidth(), 7005);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(width, Qt::Key_Backspace);
        QCOMPARE(failures.last(), QStringLiteral("'''' is not a valid integer value"));
        QCOMPARE(Form1->Memo1->GetAreaWidth(), 7);
        QCOMPARE(Form1->Memo1->x(), (1920 - 7) / 2);
        QTest::keyClicks(width, "800");
        QCOMPARE(Form1->Memo1->GetAreaWidth(), 800);
        QCOMPARE(Form1->Memo1->x(), 560);
        // A text the text area did not take never reaches the file.
        width->selectAll();
        QTest::keyClick(width, Qt::Key_Backspace);
        Form2->Button2Click();
        QVERIFY(settingsFile().contains("AreaWidth=800\n"));
    }

    void fontBoxes()
    {
        start();
        showSettings();
        QLineEdit* size = Form2->ComboBox2->lineEdit();
        size->selectAll();
        QTest::keyClicks(size, "12pt");
        QCOMPARE(failures.last(), QStringLiteral("''12pt'' is not a valid integer value"));
        QCOMPARE(Form1->Memo1->GetFontSize(), 12);
        QCOMPARE(Form2->ComboBox2->currentText(), QStringLiteral("12pt"));
        QLineEdit* name = Form2->ComboBox1->lineEdit();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(Form1->Memo1->GetFontName(), QStringLiteral("Tahoma"));
        QTest::keyClicks(name, "Verd");
        QCOMPARE(Form1->Memo1->GetFontName(), QStringLiteral("Verd"));
        // Code moves the list to "Tahoma" and runs nothing; the user's Down
        // picks "Verdana", which applies at once.
        Form2->ComboBox1->setCurrentIndex(Form2->ComboBox1->findText(QStringLiteral("Tahoma")));
        QCOMPARE(Form1->Memo1->GetFontName(), QStringLiteral("Verd"));
        QTest::keyClick(Form2->ComboBox1, Qt::Key_Down);
        QCOMPARE(Form1->Memo1->GetFontName(), QStringLiteral("Verdana"));
    }

    // Escape without modifiers anywhere is "Cancel", but an open drop-down
    // list takes it to close itself.
    void escapeCancels()
    {
        start();
        showSettings();
        Form2->ComboBox1->showPopup();
        QWidget* list = Form2->ComboBox1->view();
        QTRY_VERIFY(list->isVisible());
        // Through the list's own window, as the platform delivers it.
        QTest::keyClick(list->window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(Form2->isVisible());
        Form2->Edit2->SetText(QStringLiteral("300"));
        QTest::keyClick(Form2->Edit2, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(Form2->isVisible());
        QTest::keyClick(Form2->Edit2, Qt::Key_Escape);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form1->Memo1->GetAreaHeight(), 550);
    }

    // Alt+F4 closes without storing or reverting.
    void platformCloseKeepsChangesUnstored()
    {
        start();
        showSettings();
        Form2->Edit2->SetText(QStringLiteral("300"));
        Form2->close();
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form1->Memo1->IsFrameVisible());
        QCOMPARE(Form1->Memo1->GetAreaHeight(), 300);
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void picturePathAndDialog()
    {
        start("[Background]\nBackgroundPicturePath=stored.png\n");
        Form2->Edit3->SetText(QStringLiteral("picked.png"));
        QCOMPARE(Form1->Image1->Picture().Width(), kStoredSize);
        QTest::keyClick(Form2->Edit3, Qt::Key_Return);
        QCOMPARE(Form1->Image1->Picture().Width(), kPickedSize);
        QCOMPARE(Form2->OpenPictureDialog1.fileName, QStringLiteral("picked.png"));
        // "…" cancelled loads nothing and drops the text typed without Enter.
        Form2->Edit3->SetText(QStringLiteral("stored.png"));
        Form2->Button3->click();
        QCOMPARE(Form1->Image1->Picture().Width(), kPickedSize);
        QCOMPARE(Form2->Edit3->text(), QStringLiteral("picked.png"));
        // A pick that cannot be loaded keeps the picture and the field.
        QFile::remove(QStringLiteral("picked.png"));
        files_->fake.picks = {QDir::current().absoluteFilePath(QStringLiteral("picked.png"))};
        Form2->Button3->click();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(Form1->Image1->Picture().Width(), kPickedSize);
        QCOMPARE(Form2->Edit3->text(), QStringLiteral("picked.png"));
    }

    // Each colour dialog opens with the colour last chosen in it.
    void colourDialogsRememberTheirOwnChoice()
    {
        start();
        colors_->fake.picks = {0x0000FFu, std::nullopt, 0x00FF00u};
        Form2->Panel3Click();
        QCOMPARE(Form2->Panel3->Color(), 0x0000FFu);
        QCOMPARE(Form1->Memo1->GetFontColor(), 0x0000FFu);
        Form2->Button1Click();
        QCOMPARE(Form2->Panel3->Color(), 0u);
        Form2->Panel3Click();
        QCOMPARE(Form2->Panel3->Color(), 0u);
        Form2->Panel19Click();
        QCOMPARE(Form1->Color(), 0x00FF00u);
        QCOMPARE(colors_->fake.openedWith, (std::vector<uint32_t>{0, 0x0000FFu, 0}));
    }

    void refusedWriteKeepsOkOpen()
    {
        start();
        folder_.folder = (root_->path() + QStringLiteral("/missing/")).toStdString();
        showSettings();
        Form2->Button4->click();
        QCOMPARE(failures, QStringList{"Unable to write to " + root_->path() + "/missing/Settings.ini"});
        QVERIFY(Form2->isVisible());
    }

    // The margin drags the window; a press on a page does not.
    void dragByTheBackground()
    {
        start();
        showSettings();
        const QPoint before = Form2->pos();
        QTest::mousePress(Form2->TabSheet4, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(Form2->TabSheet4, QPoint(60, 60));
        QTest::mouseRelease(Form2->TabSheet4, Qt::LeftButton, {}, QPoint(60, 60));
        QCOMPARE(Form2->pos(), before);
        QTest::mousePress(Form2, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(Form2, QPoint(45, 35));
        QTest::mouseRelease(Form2, Qt::LeftButton, {}, QPoint(45, 35));
        QCOMPARE(Form2->pos(), before + QPoint(40, 30));
    }

    // The window's order, then each page's; swatches and strips take none.
    void tabOrderFollowsTheDesign()
    {
        start();
        TForm2* f = Form2;
        const QList<QWidget*> expected
            = {f->Button1,   f->Button2, f->Button4,   f->PageControl1, f->Edit1,   f->ComboBox1,
               f->ComboBox2, f->Edit2,   f->CheckBox3, f->Edit3,        f->Button3, f->CheckBox2,
               f->CheckBox1, f->Edit4,   f->Button5,   f->ScrollBar1};
        QList<QWidget*> seen;
        QWidget* w = f->Button1;
        do {
            if (expected.contains(w) && !seen.contains(w))
                seen << w;
            w = w->nextInFocusChain();
        } while (w != f->Button1);
        QCOMPARE(seen, expected);
        for (QWidget* none : {f->Panel1, f->Panel2, f->Panel3, f->Panel4, f->Panel5, f->Panel19})
            QCOMPARE(none->focusPolicy(), Qt::NoFocus);
    }
};

QT_TEST_CLASS(SettingsWindowTest);
#include "settings_window_test.moc"
