/*
 * Shows the program's modal boxes with Qt: an error box with a single OK, and yes/no questions
 * whose outcome tells Yes, No and a dismissal apart. messageBoxes returns the installed
 * replacement when one is set, and otherwise one desktop instance that lives for the whole
 * program. confirm and question share ask and differ only in their icon.
 */
#include "platform/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

class DesktopMessageBoxes final : public MessageBoxes {
public:
    void showError(QWidget* owner, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
        // ApplicationModal blocks every window of the program, not only the owner.
        box.setWindowModality(Qt::ApplicationModal);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
    }

    Answer confirm(QWidget* owner, const QString& caption, const QString& text) override
    {
        return ask(QMessageBox::Information, owner, caption, text);
    }

    Answer question(QWidget* owner, const QString& caption, const QString& text) override
    {
        return ask(QMessageBox::Question, owner, caption, text);
    }

private:
    static Answer ask(QMessageBox::Icon icon, QWidget* owner, const QString& caption, const QString& text)
    {
        // NoButton so the box holds only the buttons added below.
        QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Escape and the window's close button dismiss without an answer;
        // the hidden escape button only marks that outcome.
        QPushButton* dismiss = box.addButton(QMessageBox::Cancel);
        dismiss->hide();
        box.setEscapeButton(dismiss);
        box.exec();
        // Any other outcome, including the hidden escape button from Escape or closing the window,
        // gives Dismissed.
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        return Answer::Dismissed;
    }
};

// Not owned; nullptr brings the desktop boxes back.
MessageBoxes* installed = nullptr;

} // namespace

MessageBoxes& messageBoxes()
{
    // Built on the first call even while a replacement is installed.
    static DesktopMessageBoxes desktop;
    return installed ? *installed : desktop;
}

void installMessageBoxes(MessageBoxes* fake) { installed = fake; }

} // namespace platform
