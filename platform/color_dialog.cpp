#include "platform/color_dialog.h"
#include "platform/qt_color.h"

#include <QColorDialog>

namespace platform {

namespace {

class DesktopColorDialogs final : public ColorDialogs {
public:
    bool execute(ColorDialog& d, QWidget* owner) override
    {
        // Only the low three bytes are a colour: the dialog never hands back
        // a system colour reference.
        const QColor chosen = QColorDialog::getColor(toQColor(base::BgrColor{d.color}), owner);
        if (!chosen.isValid())
            return false;
        d.color = fromQColor(chosen).value;
        return true;
    }
};

ColorDialogs* installed = nullptr;

} // namespace

bool ColorDialog::Execute(QWidget* owner) { return colorDialogs().execute(*this, owner); }

ColorDialogs& colorDialogs()
{
    static DesktopColorDialogs desktop;
    return installed ? *installed : desktop;
}

void installColorDialogs(ColorDialogs* fake) { installed = fake; }

} // namespace platform
