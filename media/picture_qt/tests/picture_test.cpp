// Loading picture files through the holder: the order of its steps, its
// errors, and a failed load leaving the previous graphic.
#include "media/picture_qt/picture.h"

#include "base/errors.h"
#include "media/picture/jpeg_reader.h"
#include "media/picture/tests/jpeg_builder.h"
#include "media/picture/tests/metafile_builder.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace picture_qt {
namespace {

class TPictureTest : public ::testing::Test {
protected:
    // The ofstream temporary is closed at the end of its statement, so the whole file is on disk
    // before the path is returned.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Encodes a half-transparent PNG with Qt's own writer through made.png, then reads the bytes
    // back; each call overwrites that file. istreambuf_iterator keeps every byte, zeros included.
    std::string pngBytes(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGBA8888);
        image.fill(QColor(10, 20, 30, 128));
        const QString path = dir_.filePath(QStringLiteral("made.png"));
        image.save(path, "PNG");
        std::ifstream in(path.toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
    TPicture picture_;
    int changes_ = 0;
};

// The extension is matched regardless of case (.JPG), and only the last one counts (icon.tar.png).
// The default builder output gives a 96 x 48 metafile. An empty .jpg loads as a 0 x 0 graphic
// rather than failing. Each of the six loads fires the change callback once.
TEST_F(TPictureTest, LoadsEachKindByExtension)
{
    picture_.setOnChange([this] { ++changes_; });
    const std::string jpeg = picture::testing::buildUniformJpeg({.width = 5, .height = 3}, {1, 2, 3});
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"Backdrop.JPG", jpeg, 5, 3},
        {"photo.jpeg", jpeg, 5, 3},
        {"icon.tar.png", pngBytes(4, 2), 4, 2},
        {"drawing.wmf", picture::testing::placeableWmf({}), 96, 48},
        {"drawing.emf", picture::testing::emfHeader({}), 96, 48},
        {"empty.jpg", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture_.LoadPictureFile(write(c.name, c.bytes));
        ASSERT_NE(picture_.Graphic(), nullptr);
        EXPECT_EQ(picture_.Width(), c.width);
        EXPECT_EQ(picture_.Height(), c.height);
    }
    EXPECT_EQ(changes_, 6);
    // The comma operator loads first and then reads the new graphic. A PNG must be held as a
    // TQMPNGObject.
    EXPECT_NE(
        dynamic_cast<TQMPNGObject*>((picture_.LoadPictureFile(write("a.png", pngBytes(1, 1))), picture_.Graphic())),
        nullptr);
}

// Every failure must leave the earlier graphic in place and fire no change callback. The extension
// appears in the message as written, and "(.)" for a name with none. A file that is not a JPEG at
// all fails at load, unlike bad scan data, which fails only when drawn.
TEST_F(TPictureTest, FailedLoadKeepsThePreviousGraphic)
{
    picture_.LoadPictureFile(write("good.jpg", picture::testing::buildUniformJpeg({}, {9, 9, 9})));
    TGraphic* previous = picture_.Graphic();
    picture_.setOnChange([this] { ++changes_; });
    // This name is never written, so opening it fails.
    const std::string missing = dir_.filePath(QStringLiteral("Backdrop.jpg")).toStdString();
    struct Case {
        std::string fileName;
        std::string message;
    } cases[] = {
        {write("anim.Gif", "GIF89a"), "Unknown picture file extension (.Gif)"},
        {write("Backdrop", "x"), "Unknown picture file extension (.)"},
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
        {write("bad.jpg", "not a jpeg"), "JPEG error #53"},
        {write("bad.wmf", "not a metafile at all, not at all"), "Metafile is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        try {
            picture_.LoadPictureFile(c.fileName);
            ADD_FAILURE() << "loaded";
        } catch (const base::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(picture_.Graphic(), previous);
    }
    EXPECT_EQ(changes_, 0);
}

// The relative name is resolved against the working directory, so the message shows the full path.
// The old directory is restored afterwards so later tests are not affected.
TEST_F(TPictureTest, RelativeNameIsExpandedAgainstTheWorkingDirectory)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    try {
        picture_.LoadPictureFile("Backdrop.jpg");
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.message(),
                  "Cannot open file \"" + dir_.path().toStdString() + "/Backdrop.jpg\". No such file or directory");
    }
    QDir::setCurrent(old);
}

// Loading reads only the header; Decoded turns true on the first Draw. Here a 16 x 16 picture is
// drawn into 4 x 4.
TEST_F(TPictureTest, JpegKeepsOnlyItsHeaderUntilTheFirstDraw)
{
    picture_.LoadPictureFile(
        write("late.jpg", picture::testing::buildUniformJpeg({.width = 16, .height = 16}, {250, 0, 0})));
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture_.Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_FALSE(jpeg->Decoded());
    QImage target(4, 4, QImage::Format_ARGB32);
    QPainter painter(&target);
    jpeg->Draw(painter, target.rect());
    painter.end();
    EXPECT_TRUE(jpeg->Decoded());
    EXPECT_GT(qRed(target.pixel(2, 2)), 240);
}

TEST_F(TPictureTest, JpegWithBadImageDataRaisesOnTheFirstDrawOnly)
{
    std::string file = picture::testing::buildUniformJpeg({}, {1, 2, 3});
    file[picture::testing::findMarker(file, 0xDA) + 6] = 0x33; // scan names an undefined table
    picture_.LoadPictureFile(write("broken.jpg", file));
    QImage target(8, 8, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    try {
        picture_.Graphic()->Draw(painter, target.rect());
        ADD_FAILURE() << "drawn";
    } catch (const EJPEG& e) {
        EXPECT_STREQ(e.what(), "JPEG error #50");
    }
    // After the failure, later draws raise nothing and paint nothing, so the target keeps its
    // white fill.
    EXPECT_NO_THROW(picture_.Graphic()->Draw(painter, target.rect()));
    painter.end();
    EXPECT_EQ(target.pixel(4, 4), qRgb(255, 255, 255));
}

// A second load of the same bytes shares the first one's decode; each
// picture still counts on its own: the pixels, or the error once each.
TEST_F(TPictureTest, JpegLoadedTwiceDrawsOrFailsInEachPicture)
{
    // The same corrupted scan as in the single-picture test.
    std::string broken = picture::testing::buildUniformJpeg({}, {1, 2, 3});
    broken[picture::testing::findMarker(broken, 0xDA) + 6] = 0x33;
    const struct {
        const char* name;
        std::string bytes;
        bool fails;
    } cases[] = {
        {"good.jpg", picture::testing::buildUniformJpeg({.width = 16, .height = 16}, {0, 0, 250}), false},
        {"broken.jpg", broken, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = write(c.name, c.bytes);
        TPicture first, second;
        first.LoadPictureFile(name);
        second.LoadPictureFile(name);
        // The second picture is drawn first, so the shared decode starts through it; the first
        // must still raise, or draw, on its own.
        for (TPicture* picture : {&second, &first}) {
            QImage target(4, 4, QImage::Format_ARGB32);
            target.fill(Qt::white);
            QPainter painter(&target);
            bool raised = false;
            try {
                picture->Graphic()->Draw(painter, target.rect());
            } catch (const EJPEG& e) {
                raised = true;
                EXPECT_STREQ(e.what(), "JPEG error #50");
            }
            EXPECT_EQ(raised, c.fails);
            EXPECT_NO_THROW(picture->Graphic()->Draw(painter, target.rect()));
            painter.end();
            // A failed picture leaves the white fill (blue 255, red 255); a good one gives blue
            // 250 and red 0.
            EXPECT_EQ(qBlue(target.pixel(2, 2)), c.fails ? 255 : 250) << "drawn with the pixels";
            EXPECT_EQ(qRed(target.pixel(2, 2)), c.fails ? 255 : 0);
        }
    }
}

} // namespace
} // namespace picture_qt
