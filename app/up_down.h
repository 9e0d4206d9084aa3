// UpDown1: the spin control with an up and a down arrow, attached to an
// edit box that shows its position.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace tavirconv {

// The whole number that the text of an edit box gives for a spin position
// (form::spin_text_value).
std::optional<long long> spin_text_value(const QString& text);

class up_down_control : public QWidget {
public:
    // Attaches the control to `buddy`, which may hold any text; the buddy's
    // Up and Down keys work the arrows.
    up_down_control(QLineEdit* buddy, int minimum, int maximum, int position,
                    QWidget* parent = nullptr);

    // The position after taking in the buddy's text: the text's value when it
    // lies within the range, else the last valid position. Leaves the text
    // as it is.
    int position();
    // One arrow step from position(), stopping at the ends of the range; the
    // new position is written into the buddy as plain digits.
    void step(int delta);

    QToolButton* up_arrow() const { return up_; }
    QToolButton* down_arrow() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* buddy_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_;
    int maximum_;
    int position_;
};

}  // namespace tavirconv
