#include "app/message_box.h"

#include "app/form_layout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace tavirconv {

message_box::message_box(QMessageBox::Icon icon, const QString& caption, const QString& text,
                         QWidget* owner)
    : QMessageBox(icon, caption, text, QMessageBox::Ok, owner) {
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
}

QString message_box::copy_text() const {
    const QString rule = QStringLiteral("---------------------------\n");
    QString copied = rule + windowTitle() + u'\n' + rule + text() + u'\n' + rule;
    const QList<QAbstractButton*> all = buttons();
    for (const QAbstractButton* b : all) copied += b->text() + QStringLiteral("   ");
    return copied + u'\n' + rule;
}

void message_box::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(copy_text());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void show_message_box(QWidget* owner, const QString& text, const QString& caption,
                      QMessageBox::Icon icon) {
    message_box box(icon, caption, text, owner);
    box.exec();
}

QString application_title(const QString& path) {
    return QString::fromStdString(form::application_title(path.toStdString()));
}

}  // namespace tavirconv
