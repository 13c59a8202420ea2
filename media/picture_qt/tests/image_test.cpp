// The picture control: placement, nearest-pixel stretching, drawing once
// per size, auto-size, right-clicks passing through, and a picture that
// fails while painting.
#include "media/picture_qt/image.h"

#include "media/picture/jpeg_reader.h"
#include "media/picture/tests/jpeg_builder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace picture_qt {
namespace {

// Stands in for the program's application object, which shows the error
// box for whatever escapes an event handler.
class CatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Delivers each event through the normal path and catches any base::Exception a handler
    // throws. The message is kept in `caught` and false is returned as if the event went
    // unhandled. Exceptions of other types are not caught here.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const base::Exception& e) {
            caught.push_back(e.message());
            return false;
        }
    }
    // Messages in the order they were caught. A test clears this before it counts what one paint
    // raised.
    std::vector<std::string> caught;
};

// This downcast holds only because main builds a CatchingApplication before any test runs.
CatchingApplication* application() { return static_cast<CatchingApplication*>(qApp); }

TEST(DestinationRect, PlacesThePictureByTheControlsProperties)
{
    // One placement case. A worked centring example: 500 x 234 in 1680 x 1050 gives x = (1680 -
    // 500) / 2 = 590 and y = (1050 - 234) / 2 = 408.
    struct Case {
        int w, h, cw, ch;
        ImagePlacement placement;
        QRect expected;
    } cases[] = {
        {500, 234, 1680, 1050, {.stretch = true, .center = true}, QRect(0, 0, 1680, 1050)},
        {500, 234, 1680, 1050, {}, QRect(0, 0, 500, 234)},
        {500, 234, 1680, 1050, {.center = true}, QRect(590, 408, 500, 234)},
        {500, 234, 1680, 1050, {.proportional = true}, QRect(0, 0, 500, 234)},
        {500, 234, 1680, 1050, {.stretch = true, .proportional = true}, QRect(0, 0, 1680, 786)},
        {3000, 1000, 600, 400, {.proportional = true}, QRect(0, 0, 600, 200)},
        {1000, 3000, 600, 400, {.center = true, .proportional = true}, QRect(233, 0, 133, 400)},
        {700, 700, 600, 400, {.proportional = true}, QRect(0, 0, 400, 400)},
        {800, 100, 400, 400, {.center = true}, QRect(-200, 150, 800, 100)},
        {0, 0, 300, 200, {.stretch = true, .proportional = true}, QRect(0, 0, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch);
        // Proportional alone only shrinks: 3000 x 1000 in 600 x 400 scales by 0.2 to 600 x 200,
        // while 500 x 234 keeps its size. With stretch it also grows: 500 x 234 becomes 1680 x
        // 786. Centring can go negative (800 wide in 400 gives x = -200), and a 0 x 0 picture
        // fills the control.
        EXPECT_EQ(destinationRect(c.w, c.h, c.cw, c.ch, c.placement), c.expected);
    }
}

// Each test gets a fresh temporary directory and control. Members are destroyed in reverse order,
// so the control goes before the directory.
class TImageTest : public ::testing::Test {
protected:
    // The file's extension picks the reader. The ofstream temporary is flushed and closed at the
    // end of its statement, so the file is complete before it is loaded.
    void load(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        image_.Picture().LoadPictureFile(path);
    }
    // Converting to RGB32 makes every pixel opaque, so pixel() compares equal to plain qRgb
    // values.
    QImage shot() { return image_.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QTemporaryDir dir_;
    TImage image_;
};

// The length is passed explicitly because the literal holds zero bytes; without it the string
// would end at the first one.
std::string twoColumnBitmap()
{
    // 2 x 1, 24-bit: blue then red (BMP stores blue, green, red), the row
    // padded to eight bytes.
    return std::string("BM\x3E\0\0\0\0\0\0\0\x36\0\0\0"
                       "\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0"
                       "\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                       "\xFF\0\0"
                       "\0\0\xFF"
                       "\0\0",
                       62);
}

// Stretching 2 x 1 to 8 x 2 with nearest pixels gives exactly four blue then four red columns; any
// blending would show mixed colours at the middle.
TEST_F(TImageTest, StretchesWithNearestPixelsAndScalesOncePerSize)
{
    image_.setStretch(true);
    image_.resize(8, 2);
    load("two.bmp", twoColumnBitmap());
    QImage first = shot();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(first.pixel(x, 1), x < 4 ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << x;
    // A second grab at the same size must reuse the cache rather than draw the picture again.
    shot();
    EXPECT_EQ(image_.cacheRenders(), 1);
    // A new size invalidates the cache, so a second render is counted.
    image_.resize(6, 3);
    EXPECT_EQ(shot().pixel(5, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image_.cacheRenders(), 2);
}

// A JPEG the control's size is shown as decoded, without being drawn again;
// at any other size it is drawn stretched. Both must show its pixels.
TEST_F(TImageTest, JpegShowsTheSameAtItsOwnSizeAndStretched)
{
    image_.setStretch(true);
    load("blue.jpg", picture::testing::buildUniformJpeg({.width = 16, .height = 12}, {20, 40, 230}));
    // The renders come to three, one per resize, so returning to 16 x 12 does not reuse the first
    // 16 x 12 result.
    for (const QSize size : {QSize(16, 12), QSize(24, 18), QSize(16, 12)}) {
        image_.resize(size);
        const QImage s = shot();
        for (const QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
            // Thresholds rather than exact values, because JPEG coding shifts the built colour
            // slightly.
            EXPECT_LT(qRed(s.pixel(p)), 40) << size.width();
            EXPECT_GT(qBlue(s.pixel(p)), 200) << size.width();
        }
    }
    EXPECT_EQ(image_.cacheRenders(), 3);
}

// The opaque-paint flag is set only while the drawn picture fills the whole control. A 2 x 1
// picture in 8 x 2 does not; stretched it does; transparency clears the flag regardless.
TEST_F(TImageTest, SkipsPaintingTheWindowBehindOnlyWhenThePictureCoversIt)
{
    // Wrongly opaque, the control would show stale pixels around the picture.
    image_.resize(8, 2);
    load("two.bmp", twoColumnBitmap());
    EXPECT_FALSE(image_.testAttribute(Qt::WA_OpaquePaintEvent)); // 2 x 1 in 8 x 2
    image_.setStretch(true);
    EXPECT_TRUE(image_.testAttribute(Qt::WA_OpaquePaintEvent));
    image_.setTransparent(true);
    EXPECT_FALSE(image_.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(TImageTest, AutoSizeTakesThePicturesSize)
{
    // Auto-size overrides the 50 x 50 set before the load.
    image_.setAutoSize(true);
    image_.resize(50, 50);
    load("two.bmp", twoColumnBitmap());
    EXPECT_EQ(image_.size(), QSize(2, 1));
    load("empty.jpg", "");
    EXPECT_EQ(image_.size(), QSize(2, 1)); // an empty picture keeps the size
}

// The control is sent the event directly and must pass it to its parent. Accepting it there stops
// further propagation. The child is owned by, and deleted with, the window.
TEST_F(TImageTest, RightClickReachesTheWindowUnderneath)
{
    struct Window : QWidget {
        void contextMenuEvent(QContextMenuEvent* e) override
        {
            ++menus;
            e->accept();
        }
        int menus = 0;
    } window;
    TImage* child = new TImage(&window);
    child->resize(100, 100);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(child, &event);
    EXPECT_EQ(window.menus, 1);
}

// The header is intact, so the load succeeds and the control is opaque. The error comes only when
// the scan is decoded during the first paint. It escapes the paint handler and is caught by
// notify. The failing paint is not counted as a render.
TEST_F(TImageTest, JpegFailingInPaintRaisesOnceAndLeavesTheControlUsable)
{
    std::string bad = picture::testing::buildUniformJpeg({}, {1, 2, 3});
    bad[picture::testing::findMarker(bad, 0xDA) + 6] = 0x33;
    image_.setStretch(true);
    image_.resize(16, 16);
    load("bad.jpg", bad);
    EXPECT_TRUE(image_.testAttribute(Qt::WA_OpaquePaintEvent));
    // Earlier events may already have recorded messages.
    application()->caught.clear();
    shot();
    EXPECT_FALSE(image_.testAttribute(Qt::WA_OpaquePaintEvent)); // it no longer covers the window
    shot();
    ASSERT_EQ(application()->caught.size(), 1u);
    EXPECT_EQ(application()->caught[0], "JPEG error #50");
    EXPECT_EQ(image_.cacheRenders(), 1); // the second paint drew the empty result

    // A later good load paints normally and raises nothing new.
    load("good.jpg", picture::testing::buildUniformJpeg({}, {0, 250, 0}));
    EXPECT_GT(qGreen(shot().pixel(8, 8)), 240);
    EXPECT_EQ(application()->caught.size(), 1u);
}

} // namespace
} // namespace picture_qt

int main(int argc, char** argv)
{
    // The application must exist before any widget is made and must be a CatchingApplication for
    // application() to work.
    picture_qt::CatchingApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
