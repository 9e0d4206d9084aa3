// Whether the stop key, F4, is held down at this moment.
#pragma once

class QKeyEvent;

namespace tavirconv {

class stop_key {
public:
    stop_key();

    // On X11 the keyboard state is asked of the display server, whatever
    // window has the focus. Elsewhere the answer comes from the key events
    // seen so far (see observe()); the caller delivers pending events first.
    bool down() const;
    // Whether down() asks the display server.
    bool asks_display() const { return display_ != nullptr; }

    // Follows F4 presses and releases, leaving out auto-repeat, for the
    // platforms where the keyboard state cannot be asked.
    void observe(const QKeyEvent& event);
    // Forgets a press, when the key might be released unseen (focus lost).
    void forget() { held_ = false; }

private:
    void* display_ = nullptr;
    unsigned key_code_ = 0;
    bool held_ = false;
};

}  // namespace tavirconv
