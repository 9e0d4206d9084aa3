#include "app/up_down.h"

#include "app/form_layout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace tavirconv {

std::optional<long long> spin_text_value(const QString& text) {
    return form::spin_text_value(text.toStdString());
}

up_down_control::up_down_control(QLineEdit* buddy, int minimum, int maximum, int position,
                                 QWidget* parent)
    : QWidget(parent),
      buddy_(buddy),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      minimum_(minimum),
      maximum_(maximum),
      position_(position) {
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    buddy_->installEventFilter(this);
}

int up_down_control::position() {
    if (std::optional<long long> typed = spin_text_value(buddy_->text());
        typed && *typed >= minimum_ && *typed <= maximum_)
        position_ = static_cast<int>(*typed);
    return position_;
}

void up_down_control::step(int delta) {
    position_ = std::clamp(position() + delta, minimum_, maximum_);
    buddy_->setText(QString::number(position_));
}

bool up_down_control::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void up_down_control::resizeEvent(QResizeEvent*) {
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace tavirconv
