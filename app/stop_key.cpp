#include "app/stop_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#if defined(TAVIRCONV_HAVE_X11) && QT_CONFIG(xcb)
#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib's event names would hide Qt's.
#undef KeyPress
#undef KeyRelease
#define TAVIRCONV_ASK_X11 1
#endif

namespace tavirconv {

stop_key::stop_key() {
#ifdef TAVIRCONV_ASK_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr) {
        key_code_ = XKeysymToKeycode(display, XK_F4);
        if (key_code_ != 0) display_ = display;
    }
#endif
}

bool stop_key::down() const {
#ifdef TAVIRCONV_ASK_X11
    if (display_) {
        char keys[32] = {};
        XQueryKeymap(static_cast<Display*>(display_), keys);
        return (static_cast<unsigned char>(keys[key_code_ / 8]) >> (key_code_ % 8)) & 1u;
    }
#endif
    return held_;
}

void stop_key::observe(const QKeyEvent& event) {
    if (event.key() != Qt::Key_F4 || event.isAutoRepeat()) return;
    if (event.type() == QEvent::KeyPress) held_ = true;
    if (event.type() == QEvent::KeyRelease) held_ = false;
}

}  // namespace tavirconv
