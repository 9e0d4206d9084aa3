#include "app/window_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <cmath>

namespace tavirconv {

int window_scale::operator()(int length) const {
    return static_cast<int>(std::lround(length * factor_));
}

QFont window_font(const window_scale& scale) {
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")))
        font.setFamily(QStringLiteral("MS Sans Serif"));
    else if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        font.setFamily(QStringLiteral("Liberation Sans"));
    else
        font.setFamily(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scale(13));
    return font;
}

hint_style::hint_style() : QProxyStyle(QStringLiteral("Windows")) {}

int hint_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returned) const {
    if (hint == SH_ToolTip_WakeUpDelay) return 500;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

void use_hint_style() {
    if (!dynamic_cast<hint_style*>(QApplication::style())) QApplication::setStyle(new hint_style);
}

}  // namespace tavirconv
