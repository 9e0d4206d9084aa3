// The window's modal message boxes.
#pragma once

#include <QMessageBox>
#include <QString>

namespace tavirconv {

// A message box with one OK button whose text, like the system message box
// of the desktop it stands in for, can be copied with the copy key (Ctrl+C).
class message_box : public QMessageBox {
public:
    message_box(QMessageBox::Icon icon, const QString& caption, const QString& text,
                QWidget* owner);

    // The copied text: caption, message and button between dashed lines.
    QString copy_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows a message box owned by `owner`, which is blocked meanwhile, and
// returns when the user has dismissed it.
void show_message_box(QWidget* owner, const QString& text, const QString& caption,
                      QMessageBox::Icon icon);

// The application title for the program file at `path`: the file name
// without its directory and without everything from its first "." on, every
// character after the first in lower case.
QString application_title(const QString& path);

}  // namespace tavirconv
