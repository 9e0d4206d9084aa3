// The command line's side of a run: settings from the options, progress and
// messages on standard error, diagnostics on standard output.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <optional>

#include "catalogue/catalogue_reader.h"

#include "run/window_operations.h"

namespace tavirconv {

struct cli_settings {
    bool sao = true;
    // The catalogue's files and folders, in order; none: the catalogue's
    // default name.
    std::vector<std::string> inputs;
    // The catalogue's format; null: found by content.
    const catalogue_format* format = nullptr;
    std::optional<double> position_epoch;
    std::string epoch = "2016";
    int spin_position = 140;   // the limit in tenths
    toggle step = toggle::sort_tenth;
};

// Set by SIGINT; read as the stop key at the end of each band.
extern std::atomic<bool> interrupt_requested;

class cli_front_end final : public window_operations {
public:
    explicit cli_front_end(cli_settings settings);
    ~cli_front_end() override;

    bool is_checked(toggle t) override;
    std::string text_of(edit_box box) override;
    void flag_epoch(bool invalid) override { epoch_invalid_ = invalid; }
    int spin_position() override { return settings_.spin_position; }
    void set_status_text(const std::string& text) override;
    void set_caption(const std::string& text) override { caption_ = text; }
    void show_message(const std::string& text, const std::string& caption, message_icon icon) override;
    void beep() override;
    bool stop_key_down() override { return interrupt_requested.load(); }
    void write_diagnostic(std::string_view lines) override;
    void show_reading_progress(int percent) override;
    std::string power_down() override { return {}; }

    bool epoch_invalid() const { return epoch_invalid_; }
    const std::string& caption() const { return caption_; }
    // Ends a live progress line, so that what follows starts on a line of its own.
    void end_progress();
    // Writes out buffered diagnostics.
    void flush_diagnostics();

private:
    cli_settings settings_;
    bool epoch_invalid_ = false;
    std::string caption_;
    bool stderr_is_terminal_;
    bool live_line_open_ = false;
    bool stdout_is_terminal_;
    bool stdout_broken_ = false;
    std::string stdout_buffer_;
};

}  // namespace tavirconv
