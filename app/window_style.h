// How the main window looks: the scale of its layout, its font and the
// timing of its hints.
#pragma once

#include <QFont>
#include <QProxyStyle>

namespace tavirconv {

// The layout is drawn for 120 pixels per inch; on another screen every
// position and size is scaled by the ratio of the screen's logical DPI to 120.
class window_scale {
public:
    explicit window_scale(double logical_dpi) : factor_(logical_dpi / 120.0) {}
    // A length of the 120-ppi layout on this screen, rounded to a pixel.
    int operator()(int length) const;
    double factor() const { return factor_; }

private:
    double factor_;
};

// The window's font: "MS Sans Serif" with a character height of 13 pixels at
// 120 ppi, scaled. Where that family is missing, Liberation Sans (close
// metrics) stands in, else the default sans-serif family.
QFont window_font(const window_scale& scale);

// The window's style: the classic "Windows" style of Qt, whose frames carry
// their titles on the frame line as the layout expects, with the hint
// wake-up delay of 500 ms.
class hint_style : public QProxyStyle {
public:
    hint_style();
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returned = nullptr) const override;
};

// Makes hint_style the application's style unless it already is.
void use_hint_style();

}  // namespace tavirconv
