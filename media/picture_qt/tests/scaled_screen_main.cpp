// The picture control on a screen of two device pixels per unit: the
// backdrop must keep every pixel of a picture as large as the screen in
// device pixels, not show it at half resolution in 2 x 2 blocks.
#include "media/picture_qt/image.h"

#include <QApplication>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace picture_qt {
namespace {

// A 24-bit BMP of `w` x `h` whose column x is grey x * 16 in red and
// (255 - x * 16) in blue, so neighbouring columns always differ.
std::string columnsBitmap(int w, int h)
{
    const int row = (w * 3 + 3) / 4 * 4;
    const int size = 54 + row * h;
    std::string b(static_cast<size_t>(size), '\0');
    const auto put32 = [&](int at, int v) {
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(54 + y * row + x * 3);
            b[at] = static_cast<char>(255 - x * 16); // blue
            b[at + 2] = static_cast<char>(x * 16);   // red
        }
    }
    return b;
}

TEST(TImageOnScaledScreen, ShowsEveryDevicePixelOfThePicture)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("columns.bmp")).toStdString();
    std::ofstream(path, std::ios::binary) << columnsBitmap(16, 4);

    TImage image;
    image.setStretch(true);
    image.resize(8, 2); // 16 x 4 device pixels
    image.Picture().LoadPictureFile(path);
    image.show();
    const QImage shot = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(16, 4));
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(qRed(shot.pixel(x, 1)), x * 16) << x;
        EXPECT_EQ(qBlue(shot.pixel(x, 1)), 255 - x * 16) << x;
    }
    // Drawn once for this size and scale; a repaint only copies the cache.
    image.grab();
    EXPECT_EQ(image.cacheRenders(), 1);
}

} // namespace
} // namespace picture_qt

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
