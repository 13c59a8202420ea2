// The settings window's sound controls over a fake sound service: the
// stored volume and switch at start-up, the path field and its dialog,
// the volume every open takes, and the slider from the keyboard.
#include "settings_window_fixture.h"
#include "tests/support/qt_test.h"

class SettingsSoundTest : public SettingsWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // Only the new device, opened with the stored sound, is told the volume.
    void storedVolumeEqualToTheSliderSendsNothing()
    {
        sound_->fake.opened.volume = 640;
        start("[Sound]\nSoundVolume=640\n");
        QCOMPARE(soundCommands(sound_->fake, afterWritingWindow_).filter(QStringLiteral("setaudio")),
                 (QStringList{"setaudio 1 volume 640", "setaudio 2 volume 640"}));
        QCOMPARE(Form2->ScrollBar1->Position(), 640);
    }

    // Switched off at start: paused, then stopped, the controls off. Turning
    // it on plays the file the writing window opened, not the stored one.
    void storedSoundOffPausesStopsAndKeepsTheFirstFile()
    {
        start("[Sound]\nSoundEnabled=0\nSoundFilePath=other.mp3\n");
        QCOMPARE(soundCommands(sound_->fake, afterWritingWindow_).mid(3), (QStringList{"pause 1", "stop 1"}));
        QVERIFY(!Form2->CheckBox1->isChecked());
        for (QWidget* w : soundControls())
            QVERIFY(!w->isEnabled());
        QCOMPARE(Form2->Image1->size(), QSize(kSoundOffSize, kSoundOffSize));

        const size_t mark = sound_->fake.log.size();
        Form2->CheckBox1->click();
        QCOMPARE(soundCommands(sound_->fake, mark), QStringList{"play 1"});
        for (QWidget* w : soundControls())
            QVERIFY(w->isEnabled());
        QCOMPARE(Form2->Image1->size(), QSize(kSoundOnSize, kSoundOnSize));
    }

    // Without an open device the switch handler fails at its first step: the
    // switch shows its new state, the sound controls stay as they were.
    void soundSwitchWithoutADevice()
    {
        sound_->fake.results["open"] = {platform::media_error::kFileNotFound};
        sound_->fake.texts[platform::media_error::kFileNotFound] = "The specified file was not found.";
        start("[Sound]\nSoundEnabled=0\n");
        QCOMPARE(failures,
                 (QStringList{"The specified file was not found.", "No MCI device open", "No MCI device open",
                              "No MCI device open"}));
        QVERIFY(!Form2->CheckBox1->isChecked());
        for (QWidget* w : soundControls())
            QVERIFY(w->isEnabled());
        QVERIFY(Form2->Image1->Picture().Graphic() == nullptr);
    }

    void cancelAfterSwitchingTheSoundOff_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<platform::MediaMode>("mode");
        // Paused by the switch; Cancel plays on from where it paused (the
        // stored sound was opened anew at start, as device 2).
        QTest::newRow("stored 1") << QByteArray("SoundEnabled=1") << QStringList{"play 2"} << true
                                  << platform::MediaMode::Playing;
        QTest::newRow("stored 0") << QByteArray("SoundEnabled=0") << QStringList{"stop 1"} << false
                                  << platform::MediaMode::Stopped;
    }

    void cancelAfterSwitchingTheSoundOff()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, commands);
        QFETCH(bool, switchedOn);
        QFETCH(platform::MediaMode, mode);
        start("[Sound]\n" + stored + "\n");
        if (!Form2->CheckBox1->isChecked())
            Form2->CheckBox1->click();
        Form2->CheckBox1->click();
        const size_t mark = sound_->fake.log.size();
        Form2->Button1->click();
        QCOMPARE(failures, QStringList());
        QCOMPARE(soundCommands(sound_->fake, mark), commands);
        QCOMPARE(Form2->CheckBox1->isChecked(), switchedOn);
        QCOMPARE(sound_->fake.current()->mode, mode);
    }

    void soundPathAndDialog()
    {
        start("[Sound]\nSoundFilePath=rain.mp3\n");
        size_t mark = sound_->fake.log.size();
        QTest::keyClicks(Form2->Edit4, "x");
        QCOMPARE(soundCommands(sound_->fake, mark), QStringList());
        Form2->Edit4->SetText(QStringLiteral("rain.mp3"));
        QTest::keyClick(Form2->Edit4, Qt::Key_Return);
        QCOMPARE(soundCommands(sound_->fake, mark),
                 (QStringList{"close 2", "open rain.mp3", "setaudio 3 volume 900", "play 3"}));
        // "…" cancelled opens the current file again from its start.
        mark = sound_->fake.log.size();
        Form2->Edit4->SetText(QStringLiteral("typed.mp3"));
        Form2->Button5->click();
        QCOMPARE(soundCommands(sound_->fake, mark),
                 (QStringList{"close 3", "open rain.mp3", "setaudio 4 volume 900", "play 4"}));
        QCOMPARE(Form2->Edit4->text(), QStringLiteral("rain.mp3"));
        QCOMPARE(files_->fake.shown.back().filter,
                 QStringLiteral("All Files (*.*)|*.mp3; *.wav; *.wma; *.mid;|MP3 Files (*.mp3)|*.mp3|WAV Files (*.wav)"
                                "|*.wav|WMA Files (*.wma)|*.wma|MIDI Files (*.mid)|*.mid"));
    }

    // Every new device plays at the slider's volume from its first sample:
    // at start-up, after Enter in the path field, after "…" with a file
    // chosen or not, and after Cancel reopens the stored sound.
    void everyOpenTakesTheSlidersVolume_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("dialog chosen") << "dialog chosen";
        QTest::newRow("dialog cancelled") << "dialog cancelled";
        QTest::newRow("Cancel") << "Cancel";
    }

    void everyOpenTakesTheSlidersVolume()
    {
        QFETCH(QString, how);
        start("[Sound]\nSoundVolume=300\nSoundFilePath=rain.mp3\n");
        size_t mark = afterWritingWindow_;
        if (how != QLatin1String("start-up")) {
            // A volume the writer moved to but did not store.
            Form2->ScrollBar1->SetPosition(450);
            mark = sound_->fake.log.size();
        }
        const int slider = Form2->ScrollBar1->Position();
        if (how == QLatin1String("Enter")) {
            Form2->Edit4->SetText(QStringLiteral("wind.mp3"));
            QTest::keyClick(Form2->Edit4, Qt::Key_Return);
        } else if (how == QLatin1String("dialog chosen")) {
            files_->fake.picks = {QStringLiteral("wind.mp3")};
            Form2->Button5->click();
        } else if (how == QLatin1String("dialog cancelled")) {
            Form2->Button5->click();
        } else if (how == QLatin1String("Cancel")) {
            Form2->Edit4->SetText(QStringLiteral("wind.mp3"));
            Form2->Button1->click();
        }
        QCOMPARE(failures, QStringList());
        const QStringList commands = soundCommands(sound_->fake, mark);
        const qsizetype open = commands.lastIndexOf(QRegularExpression(QStringLiteral("open .*")));
        QVERIFY2(open >= 0, qPrintable(commands.join(QStringLiteral("; "))));
        const QString device = QString::number(sound_->fake.devices.rbegin()->first);
        QCOMPARE(commands.mid(open + 1, 2),
                 (QStringList{QStringLiteral("setaudio %1 volume %2").arg(device).arg(slider),
                              QStringLiteral("play ") + device}));
        QCOMPARE(sound_->fake.current()->volume, std::uint32_t(Form2->ScrollBar1->Position()));
    }

    // Arrow keys move the slider by 10, Page Up and Page Down by 100, within
    // 0..1000; each move reaches the device.
    void sliderFromTheKeyboard_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("Right") << 500 << int(Qt::Key_Right) << 510;
        QTest::newRow("Up") << 500 << int(Qt::Key_Up) << 510;
        QTest::newRow("Left") << 500 << int(Qt::Key_Left) << 490;
        QTest::newRow("Down") << 500 << int(Qt::Key_Down) << 490;
        QTest::newRow("Page Up") << 500 << int(Qt::Key_PageUp) << 600;
        QTest::newRow("Page Down") << 500 << int(Qt::Key_PageDown) << 400;
        QTest::newRow("Page Up near the top") << 950 << int(Qt::Key_PageUp) << 1000;
        QTest::newRow("Left near the bottom") << 5 << int(Qt::Key_Left) << 0;
    }

    void sliderFromTheKeyboard()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        start();
        Form2->ScrollBar1->SetPosition(from);
        const size_t mark = sound_->fake.log.size();
        QTest::keyClick(Form2->ScrollBar1, Qt::Key(key));
        QCOMPARE(Form2->ScrollBar1->Position(), to);
        QCOMPARE(soundCommands(sound_->fake, mark), QStringList{QStringLiteral("setaudio 2 volume %1").arg(to)});
    }
};

QT_TEST_CLASS(SettingsSoundTest);
#include "settings_sound_test.moc"
