/*
 * Implements the settings window's controls and the one way all of them run handlers. A toolkit
 * signal calls ControlEvent::fire. When the user made the change, fire hands the handler to
 * runHandler. A setter called from code (SetText, SetChecked, SetRange, SetPosition) wraps the
 * toolkit setter in byCode. While byCode runs, fire calls the handler directly and keeps its first
 * failure, and byCode rethrows that failure once the setter has returned. TComboBox listens only
 * to user-made signals, so its SetText sets off nothing. TPanel paints its colour through
 * shownColor and runs OnClick on a left release.
 */
#include "forms/Unit2_controls.h"

#include "forms/step_runner.h"
#include "platform/qt_color.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>

#include <utility>

namespace forms {

namespace {

constexpr uint32_t kButtonTextIndex = 18;

// The toolkit's style with another slider thumb length.
class ThumbLengthStyle final : public QProxyStyle {
public:
    // Only PM_SliderLength is replaced; every other metric still comes from the base style.
    explicit ThumbLengthStyle(int pixels) : pixels_(pixels) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        return metric == PM_SliderLength ? pixels_ : QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int pixels_;
};

} // namespace

// For a system reference, index 18 takes the palette's button-text colour and every other index
// takes the window-text colour; a plain value is converted as it stands.
QColor shownColor(uint32_t color)
{
    const base::BgrColor stored{color};
    if (stored.isSystem())
        return QPalette().color(stored.systemIndex() == kButtonTextIndex ? QPalette::ButtonText : QPalette::WindowText);
    return platform::toQColor(stored);
}

void ControlEvent::fire()
{
    if (!handler_)
        return;
    // A depth of 0 means no byCode is running on this control, so the user made the change.
    if (codeDepth_ == 0) {
        runHandler(handler_);
        return;
    }
    // Inside a toolkit signal: the failure waits until the toolkit's setter
    // has returned, then byCode raises it in the code that made the change.
    try {
        handler_();
    } catch (...) {
        // Only the first failure is kept; later failures from the same code change are dropped.
        if (!failure_)
            failure_ = std::current_exception();
    }
}

void ControlEvent::byCode(const std::function<void()>& change)
{
    // A byCode run from inside a handler of this same control sets the outer failure aside, so it
    // rethrows only failures caused by its own change, then puts the outer one back.
    std::exception_ptr outer = std::exchange(failure_, nullptr);
    ++codeDepth_;
    change();
    --codeDepth_;
    std::exception_ptr failure = std::exchange(failure_, outer);
    if (failure)
        std::rethrow_exception(failure);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange.fire(); });
}

void TEdit::SetText(const QString& text)
{
    OnChange.byCode([&] { setText(text); });
}

// Replacing a selection frees its length. With a limit of 4 and "1234" holding "34" selected, 4 -
// 2 = 2 < 4, so the key is accepted.
bool TEdit::acceptsTyped(QChar c) const
{
    if (digitsOnly_ && (c < QLatin1Char('0') || c > QLatin1Char('9')))
        return false;
    return typedLimit_ == 0 || text().size() - selectedText().size() < typedLimit_;
}

void TEdit::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    if (typed.size() == 1) {
        const QChar c = typed.front();
        // OnKeyPress sees every single-character key, even one the filter below will refuse; this
        // is how Enter reaches the path fields' handlers.
        if (OnKeyPress)
            runHandler([&] { OnKeyPress(c); });
        // Control characters (Backspace, Enter, Ctrl+V...) are never refused.
        if (c.unicode() >= 0x20 && !acceptsTyped(c)) {
            // Accepting the event without passing it on drops the character.
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

TCheckBox::TCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { OnClick.fire(); });
}

void TCheckBox::SetChecked(bool on)
{
    OnClick.byCode([&] { setChecked(on); });
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The list is fixed: Enter adds nothing to it, and typing completes nothing.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Both signals come only from the user, so text or an index set by code runs no handler.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnChange.fire(); });
    connect(this, &QComboBox::activated, this, [this] { OnChange.fire(); });
}

void TComboBox::showPopup()
{
    QAbstractItemView* list = view();
    // The list is widened to its widest entry plus both frame edges, plus a scroll bar's width
    // when the list holds more entries than can be shown at once.
    int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        widest += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(widest);
    QComboBox::showPopup();
}

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    connect(this, &QSlider::valueChanged, this, [this] { OnChange.fire(); });
}

void TTrackBar::setThumbLength(int pixels)
{
    // Each call makes a new style; parenting it to the slider deletes it along with the slider.
    auto* style = new ThumbLengthStyle(pixels);
    style->setParent(this); // a widget does not own the style it is given
    setStyle(style);
}

void TTrackBar::SetRange(int min, int max)
{
    OnChange.byCode([&] { setRange(min, max); });
}

void TTrackBar::SetPosition(int position)
{
    OnChange.byCode([&] { setValue(position); });
}

TPanel::TPanel(QWidget* parent, uint32_t color) : QWidget(parent), color_(color) { setFocusPolicy(Qt::NoFocus); }

void TPanel::SetColor(uint32_t color)
{
    color_ = color;
    update();
}

void TPanel::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), shownColor(color_)); }

// A press on a panel is the panel's, never the start of a window drag.
void TPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // A press that is dragged off the panel and released outside it runs nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        runHandler(OnClick);
    e->accept();
}

} // namespace forms
