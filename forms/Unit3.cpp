/*
 * A frameless, always-on-top tool window that shows a JPEG read from the program's built-in
 * resources, over a dark window background. Clicking the image, or pressing Escape with no Shift,
 * Ctrl or Alt, closes the window. On close, the main window is activated again and its text gets
 * the focus. A transparent area at fixed coordinates over the image opens the home page through
 * the platform shell and leaves the window open. Placement happens only in FormCreate, so showing
 * the window again keeps wherever it was moved.
 */
#include "forms/Unit3.h"

#include "forms/Dl.h"
#include "forms/resources.h"
#include "media/picture_qt/graphic.h"
#include "media/picture_qt/image.h"
#include "platform/shell.h"
#include "text/area/text_area.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMouseEvent>

TForm3* Form3 = nullptr;

namespace {

// A transparent area that reports clicks.
class LinkArea : public QWidget {
public:
    LinkArea(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // It draws nothing of its own, so the artwork beneath shows through.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Firing on release only inside the area means a press that is dragged off the area opens
        // nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

std::string artwork()
{
    // The resources must be registered before the ":/" path resolves; a file that fails to open
    // reads as empty bytes.
    InitResources();
    QFile file(QStringLiteral(":/about.jpg"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

TForm3::TForm3() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("About Quelmar"));
    resize(500, 234);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x25, 0x25, 0x25)); // 2434341
    setPalette(p);

    Image1 = new picture_qt::TImage(this);
    Image1->setAutoSize(true);
    auto jpeg = std::make_unique<picture_qt::TJPEGImage>();
    jpeg->LoadFromBytes(artwork());
    // With auto-size on, the image takes the picture's size, which the tests expect to match the
    // 500×234 window.
    Image1->Picture().setGraphic(std::move(jpeg));
    connect(Image1, &picture_qt::TImage::clicked, this, &TForm3::Image1Click);

    // Created after Image1, so it stacks above it and receives the clicks over that strip.
    Image2 = new LinkArea(this, [this] { Image2Click(); });
    Image2->setGeometry(128, 184, 137, 25);
}

void TForm3::FormCreate() { TForm1::PlaceSmallWindow(this); }

void TForm3::Image1Click() { close(); }

void TForm3::Image2Click() { platform::shell().openUrl(QUrl(QString::fromLatin1(kHomePage))); }

// Without a window manager nothing else brings the writing window back.
void TForm3::FormClose()
{
    Form1->activateWindow();
    Form1->Memo1->FocusText();
}

void TForm3::closeEvent(QCloseEvent* e)
{
    FormClose();
    // Accepting lets the close go ahead once the main window has been given the focus back.
    e->accept();
}

void TForm3::showEvent(QShowEvent* e)
{
    // Runs on every show, not only the first one.
    TForm1::KeepAbove(this);
    QWidget::showEvent(e);
}

// Escape closes the window as a click on the artwork does.
void TForm3::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        close();
    else
        QWidget::keyPressEvent(e);
}
