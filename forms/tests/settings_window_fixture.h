// What the settings window's tests share: the real writing window and
// settings window on the offscreen platform, with scripted dialogs, a fake
// sound service and a settings file in a folder of the test's own.
#pragma once

#include "tests/support/qt_test.h"
#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/step_runner.h"
#include "forms/tests/window_globals.h"
#include "media/picture_qt/image.h"
#include "platform/executable_dir.h"
#include "platform/fakes/fake_color_dialog.h"
#include "platform/fakes/fake_file_dialogs.h"
#include "platform/fakes/fake_media_service.h"
#include "platform/fakes/fake_screen.h"
#include "text/area/text_area.h"
#include "text/area/text_editor.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace settings_fixture {

// What the application's runner would show, one message per failing handler.
inline QStringList failures;

inline void recordFailures(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        failures << QString::fromUtf8(e.what());
    }
}

class TestFolder final : public platform::ExecutableFolder {
public:
    std::string path() const override { return folder; }
    std::string folder;
};

// The sound commands that reach the device; status queries left out.
inline QStringList soundCommands(const platform::FakeMediaService& service, size_t from = 0)
{
    QStringList out;
    for (size_t i = from; i < service.log.size(); ++i)
        if (service.log[i].rfind("status", 0) != 0)
            out << QString::fromStdString(service.log[i]);
    return out;
}

// Side pictures of distinct sizes, so a test sees which one was loaded.
inline constexpr int kBackdropSize = 4;
inline constexpr int kStoredSize = 6;
inline constexpr int kPickedSize = 8;
inline constexpr int kSoundOnSize = 16;
inline constexpr int kSoundOffSize = 12;

inline void writePicture(const QString& name, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(name))
        qFatal("cannot write %s", qPrintable(name));
}

} // namespace settings_fixture

// Test-only: the two test files name these helpers as the one file did.
using namespace settings_fixture;

// Each test class derives from it and inherits its set-up and tear-down
// slots, which Qt Test runs around every test of the derived class.
class SettingsWindowFixture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { forms::setHandlerRunner(&recordFailures); }
    void cleanupTestCase() { forms::setHandlerRunner(nullptr); }
    void init()
    {
        failures.clear();
        root_.emplace();
        QVERIFY(root_->isValid());
        QDir(root_->path()).mkdir(QStringLiteral("bin"));
        QDir(root_->path()).mkdir(QStringLiteral("work"));
        folder_.folder = (root_->path() + QStringLiteral("/bin/")).toStdString();
        platform::installExecutableFolder(&folder_);
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(root_->path() + QStringLiteral("/work"));
        writePicture(QStringLiteral("Backdrop.jpg"), kBackdropSize);
        writePicture(QStringLiteral("stored.png"), kStoredSize);
        writePicture(QStringLiteral("picked.png"), kPickedSize);
        writePicture(QStringLiteral("sound_on.png"), kSoundOnSize);
        writePicture(QStringLiteral("sound_off.png"), kSoundOffSize);
        screen_ = std::make_unique<platform::FakeScreen>(1920, 1080);
        sound_.emplace();
        files_.emplace();
        colors_.emplace();
    }

    void cleanup()
    {
        deleteWindows();
        colors_.reset();
        files_.reset();
        sound_.reset();
        screen_.reset();
        QDir::setCurrent(previousDir_);
        platform::installExecutableFolder(nullptr);
        root_.reset();
    }

protected:
    void start(const QByteArray& settings = {})
    {
        if (!settings.isNull()) {
            QFile f(settingsPath());
            if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
                qFatal("cannot write the settings file");
        }
        Form1 = new TForm1;
        forms::runHandler([] { Form1->FormCreate(); });
        afterWritingWindow_ = sound_->fake.log.size();
        Form2 = new TForm2;
        Form2->FormCreate();
    }

    void showSettings()
    {
        Form1->setGeometry(0, 0, 1920, 1080);
        Form1->show();
        Form1->Settings1Click();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
    }

    QString settingsPath() const { return QString::fromStdString(folder_.folder) + QStringLiteral("Settings.ini"); }

    QByteArray settingsFile() const
    {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QList<QWidget*> soundControls() const { return {Form2->ScrollBar1, Form2->Edit4, Form2->Button5}; }

    std::optional<QTemporaryDir> root_;
    TestFolder folder_;
    QString previousDir_;
    std::unique_ptr<platform::FakeScreen> screen_;
    std::optional<platform::ScopedMediaService> sound_;
    std::optional<platform::ScopedFileDialogs> files_;
    std::optional<platform::ScopedColorDialogs> colors_;
    size_t afterWritingWindow_ = 0;
};
