// The settings window as designed: its strips, tabs, controls and dialogs,
// the tab order, Escape as "Cancel", which event runs which handler, the
// drag by the window's background, and the activation and close events.
#include "forms/Unit2.h"

#include "forms/Dl.h"
#include "forms/step_runner.h"
#include "media/picture_qt/image.h"

#include <QCloseEvent>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QShowEvent>
#include <QKeyEvent>
#include <QTabWidget>

namespace {

// The colour of the four one-pixel border strips.
constexpr uint32_t kStripColor = 13882323;        // 0x00D3D3D3, light grey
constexpr uint32_t kBackgroundColor = 13429469;   // 0x00CCEADD
// Painted through shownColor, which gives this system reference the palette's button-text colour.
constexpr uint32_t kButtonTextColor = 0xFF000012; // the system's button-text colour

// The size is set in pixels, not points, so the text's height matches the fixed pixel layout.
QFont tahoma13()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

// Only the position is given; adjustSize makes the label as large as its text.
QLabel* label(const QString& text, QWidget* page, int left, int top)
{
    auto* l = new QLabel(text, page);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QPushButton* button(const QString& text, QWidget* parent, QRect place)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(place);
    // Enter presses a button that has the focus; no button is the default.
    b->setAutoDefault(true);
    return b;
}

// A size field takes at most four typed digits. The initial SetText runs before connectHandlers,
// so no handler is set yet and fire returns at once.
forms::TEdit* sizeField(QWidget* page, QRect place, const QString& text)
{
    auto* e = new forms::TEdit(page);
    e->setGeometry(place);
    e->setDigitsOnly(true);
    e->setTypedLimit(4);
    e->SetText(text);
    return e;
}

// Every check box starts checked; its toggled signal finds no handler yet.
forms::TCheckBox* checkBox(const QString& text, QWidget* page, QRect place)
{
    auto* c = new forms::TCheckBox(text, page);
    c->setGeometry(place);
    c->setChecked(true);
    return c;
}

forms::TPanel* strip(QWidget* parent, QRect place)
{
    auto* p = new forms::TPanel(parent, kStripColor);
    p->setGeometry(place);
    return p;
}

} // namespace

// Builds the window at a fixed 279 by 346 pixels, with a white background and Tahoma text; the
// layout assumes these exact pixel positions.
void TForm2::buildWindow()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(279, 346);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setFont(tahoma13());

    // One-pixel strips along the left (x 0), right (x 278), top (y 0) and bottom (y 345) edges
    // frame the borderless window.
    Panel1 = strip(this, {0, 0, 1, 346});
    Panel2 = strip(this, {278, 0, 1, 346});
    Panel4 = strip(this, {0, 0, 282, 1});
    Panel5 = strip(this, {0, 345, 282, 1});

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(24, 21, 233, 249);
    // Presses on the pages are theirs; only the margin drags the window.
    PageControl1->setAttribute(Qt::WA_NoMousePropagation);
    buildTextPage();
    buildBackgroundPage();
    buildSoundPage();
    // The Text page is the one shown when the window opens.
    PageControl1->setCurrentWidget(TabSheet4);

    Button4 = button(QStringLiteral("OK"), this, {24, 292, 58, 25});
    Button2 = button(QStringLiteral("Apply"), this, {88, 292, 58, 25});
    Button1 = button(QStringLiteral("Cancel"), this, {199, 292, 58, 25});

    OpenPictureDialog1.filter = QStringLiteral(
        "All (*.png;*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.png;*.png;*.gif;*.jpg;*.jpeg;*.bmp;"
        "|Portable Network Graphics (QM) (*.png)|*.png|Portable Network Graphics (*.png)|*.png"
        "|GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"
        "|Bitmaps (*.bmp)|*.bmp");
    OpenPictureDialog1.preview = true;
    OpenDialog1.filter = QStringLiteral("All Files (*.*)|*.mp3; *.wav; *.wma; *.mid;|MP3 Files (*.mp3)|*.mp3"
                                        "|WAV Files (*.wav)|*.wav|WMA Files (*.wma)|*.wma|MIDI Files (*.mid)|*.mid");

    // Must come after all three pages are built, because the chain reaches into every page.
    setTabOrders();
}

// The window's own order, then each page's; the strips and the swatches
// take no focus.
void TForm2::setTabOrders()
{
    // The tab strip takes focus by Tab only, so clicking a tab leaves the focus where it was.
    // Every other entry takes focus by both Tab and click.
    QWidget* const chain[] = {Button1,   Button2, Button4, PageControl1, Edit1,     ComboBox1, ComboBox2, Edit2,
                              CheckBox3, Edit3,   Button3, CheckBox2,    CheckBox1, Edit4,     Button5,   ScrollBar1};
    for (QWidget* w : chain)
        w->setFocusPolicy(w == PageControl1 ? Qt::TabFocus : Qt::StrongFocus);
    // Links each neighbouring pair: 16 widgets give 15 links, from Cancel through to the volume
    // slider.
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

void TForm2::buildTextPage()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Text"));
    Label4 = label(QStringLiteral("Change color and the font:"), TabSheet4, 23, 19);
    Panel3 = new forms::TPanel(TabSheet4, kButtonTextColor);
    Panel3->setGeometry(23, 43, 25, 25);
    ComboBox1 = new forms::TComboBox(TabSheet4);
    ComboBox1->setGeometry(56, 43, 92, 24);
    ComboBox1->addItems({"Arial", "Calibri", "Courier New", "Lucida Console", "MS Sans Serif", "Tahoma", "Verdana"});
    // These selections are only defaults; the loader and "Cancel" overwrite them with stored
    // values.
    ComboBox1->setCurrentIndex(ComboBox1->findText(QStringLiteral("Calibri")));
    ComboBox2 = new forms::TComboBox(TabSheet4);
    ComboBox2->setGeometry(156, 43, 44, 24);
    // Sizes 8 to 24 inclusive, which makes 17 entries; any other integer can still be typed.
    for (int size = 8; size <= 24; ++size)
        ComboBox2->addItem(QString::number(size));
    ComboBox2->setCurrentIndex(ComboBox2->findText(QStringLiteral("14")));
    Label2 = label(QStringLiteral("Text area size:"), TabSheet4, 23, 84);
    // 700 by 550 is only the default; applyStoredWidth and applyStoredHeight replace it.
    Edit1 = sizeField(TabSheet4, {23, 108, 74, 24}, QStringLiteral("700"));
    Label1 = label(QStringLiteral("\u00d7"), TabSheet4, 104, 111);
    Edit2 = sizeField(TabSheet4, {122, 108, 74, 24}, QStringLiteral("550"));
    CheckBox3 = checkBox(QStringLiteral("Load last file on startup"), TabSheet4, {23, 173, 178, 33});
}

void TForm2::buildBackgroundPage()
{
    Background = new QWidget;
    Background->setObjectName(QStringLiteral("Background"));
    PageControl1->addTab(Background, QStringLiteral("Background"));
    CheckBox2 = checkBox(QStringLiteral("Background picture:"), Background, {23, 19, 168, 19});
    Panel19 = new forms::TPanel(Background, kBackgroundColor);
    Panel19->setGeometry(23, 43, 25, 25);
    // The path field has no digit or length limit; a path can be of any length.
    Edit3 = new forms::TEdit(Background);
    Edit3->setGeometry(56, 43, 112, 24);
    Button3 = button(QStringLiteral("\u2026"), Background, {175, 43, 26, 25});
}

void TForm2::buildSoundPage()
{
    Sound = new QWidget;
    Sound->setObjectName(QStringLiteral("Sound"));
    PageControl1->addTab(Sound, QStringLiteral("Sound"));
    CheckBox1 = checkBox(QStringLiteral("Sound:"), Sound, {23, 20, 86, 17});
    Edit4 = new forms::TEdit(Sound);
    Edit4->setGeometry(23, 43, 145, 24);
    Button5 = button(QStringLiteral("\u2026"), Sound, {174, 43, 26, 25});
    Label3 = label(QStringLiteral("Sound volume:"), Sound, 23, 83);
    ScrollBar1 = new forms::TTrackBar(Sound);
    ScrollBar1->setGeometry(18, 105, 155, 17);
    // The same 0 to 1000 range that the loader sets again before reading the player's volume.
    ScrollBar1->setRange(0, 1000);
    // Arrow keys by 10, Page Up and Page Down by 100: a step of 1 out of
    // 1000 is too fine to hear or to reach across the range from the keyboard.
    ScrollBar1->setSingleStep(10);
    ScrollBar1->setPageStep(100);
    ScrollBar1->setThumbLength(10);
    // A plain setter: no handler is connected yet, so the player's volume is not touched here.
    ScrollBar1->setValue(0);
    Image1 = new picture_qt::TImage(Sound);
    Image1->move(181, 103);
    Image1->setAutoSize(true);
}

// Must run after buildWindow, because it reaches every control it wires up. Buttons go through
// runHandler; control events go through ControlEvent, so changes made by code follow the byCode
// rule.
void TForm2::connectHandlers()
{
    // Clicks and Escape are the user's: each runs as an event handler of its own.
    const auto onClick = [this](QPushButton* b, void (TForm2::*handler)()) {
        // The member pointer is captured by value, so one lambda serves all five buttons.
        connect(b, &QPushButton::clicked, this,
                [this, handler] { forms::runHandler([this, handler] { (this->*handler)(); }); });
    };
    onClick(Button1, &TForm2::Button1Click);
    onClick(Button2, &TForm2::Button2Click);
    onClick(Button3, &TForm2::Button3Click);
    onClick(Button4, &TForm2::Button4Click);
    onClick(Button5, &TForm2::Button5Click);
    // Escape anywhere in this window; keys of an open drop-down list go to
    // the list's own window, which closes on Escape.
    qApp->installEventFilter(this);

    CheckBox1->OnClick.setHandler([this] { CheckBox1Click(); });
    CheckBox2->OnClick.setHandler([this] { CheckBox2Click(); });
    ComboBox1->OnChange.setHandler([this] { ComboBox1Change(); });
    ComboBox2->OnChange.setHandler([this] { ComboBox2Change(); });
    Edit1->OnChange.setHandler([this] { Edit1Change(); });
    Edit2->OnChange.setHandler([this] { Edit2Change(); });
    // The path fields react to keys, not to text changes, so typing a path loads nothing until
    // Enter.
    Edit3->OnKeyPress = [this](QChar key) { Edit3KeyPress(key); };
    Edit4->OnKeyPress = [this](QChar key) { Edit4KeyPress(key); };
    // Panels take a plain function, which TPanel runs through runHandler on a click.
    Panel3->OnClick = [this] { Panel3Click(); };
    Panel19->OnClick = [this] { Panel19Click(); };
    ScrollBar1->OnChange.setHandler([this] { ScrollBar1Change(); });
}

bool TForm2::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sees every key press in the application and keeps only those sent to widgets
    // whose top window is this one.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    // Only a plain Escape counts; Shift, Ctrl or Alt with Escape passes through.
    if (key->key() != Qt::Key_Escape
        || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    forms::runHandler([this] { Button1Click(); });
    // Consuming the event keeps the focused control from also acting on Escape.
    return true;
}

void TForm2::changeEvent(QEvent* e)
{
    // Only becoming active runs FormActivate; losing activation runs nothing.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        forms::runHandler([this] { FormActivate(); });
    QWidget::changeEvent(e);
}

// Closing only hides the window; destroying it at exit runs no handler.
void TForm2::closeEvent(QCloseEvent* e)
{
    // FormClose runs before the close is accepted, so the marks on the writing window go away even
    // though the window is only hidden.
    forms::runHandler([this] { FormClose(); });
    e->accept();
}

void TForm2::showEvent(QShowEvent* e)
{
    // Runs on each show, because the window is hidden rather than destroyed between uses.
    TForm1::KeepAbove(this);
    QWidget::showEvent(e);
}

// The margin around the tabs and the buttons drags the window: an outline
// follows the mouse and the window moves there on release.
void TForm2::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    // The offset keeps the grip point under the cursor. A press 30,10 inside the frame, released
    // at global 500,300, moves the window to 470,290.
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    if (!dragOutline_)
        dragOutline_ = new QRubberBand(QRubberBand::Rectangle);
    dragOutline_->setGeometry(frameGeometry());
    dragOutline_->show();
    e->accept();
}

void TForm2::mouseMoveEvent(QMouseEvent* e)
{
    // Without a drag in progress (the outline is visible only between press and release), a move
    // goes to the base class.
    if (!dragOutline_ || !dragOutline_->isVisible())
        return QWidget::mouseMoveEvent(e);
    dragOutline_->move(e->globalPosition().toPoint() - dragOffset_);
}

void TForm2::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragOutline_ || !dragOutline_->isVisible())
        return QWidget::mouseReleaseEvent(e);
    dragOutline_->hide();
    // The window moves only on release; until then just the outline follows the mouse.
    move(e->globalPosition().toPoint() - dragOffset_);
}
