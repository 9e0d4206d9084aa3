// The main window Form1: the settings of a conversion run, the Start button,
// and the progress in the caption and the status bar.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/stop_key.h"
#include "app/window_style.h"
#include "run/window_operations.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace tavirconv {
class up_down_control;
}  // namespace tavirconv

// What the window uses of the system, replaceable for tests.
struct window_services {
    // Whether the stop key is held down now; by default the keyboard itself.
    std::function<bool()> stop_key_down;
    // The power-off request after a completed run; by default the real one.
    std::function<std::string()> power_down;
    // The face of the window's font; empty: MS Sans Serif or its stand-in.
    QString font_family;
};

class TForm1 : public QMainWindow, public tavirconv::window_operations {
public:
    explicit TForm1(window_services services = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    QPushButton* Button1;
    QStatusBar* StatusBar1;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QGroupBox* GroupBox1;
    QLineEdit* PPM_catalogue;
    QLineEdit* SAO_catalogue;
    QLabel* Label_epoch;
    QLabel* Label1;
    QLineEdit* magedit;
    tavirconv::up_down_control* UpDown1;
    QLineEdit* epoch1;
    QRadioButton* SAOcat;
    QRadioButton* ppmcat;
    QCheckBox* powerdown_enabled;
    QLabel* Label4;
    QLabel* Label2;

    void Button1Click();

    // Whether a conversion run is going on.
    bool running() const { return running_; }
    const tavirconv::window_scale& scale() const { return scale_; }

    // The window operations of a run.
    bool is_checked(tavirconv::toggle t) override;
    std::string text_of(tavirconv::edit_box box) override;
    void flag_epoch(bool invalid) override;
    int spin_position() override;
    void set_status_text(const std::string& text) override;
    void set_caption(const std::string& text) override;
    void show_message(const std::string& text, const std::string& caption,
                      tavirconv::message_icon icon) override;
    void beep() override;
    bool stop_key_down() override;
    void write_diagnostic(std::string_view line) override;
    void show_reading_progress(int percent) override;
    std::string power_down() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end_program();

    tavirconv::window_scale scale_{tavirconv::form::layout_text_height, tavirconv::form::layout_text_height};
    window_services services_;
    tavirconv::stop_key stop_key_;
    bool running_ = false;
    // While a run goes on, user input is dropped, except in its message boxes.
    bool input_blocked_ = false;
    bool close_requested_ = false;
    bool placed_ = false;
};

// The one main window of the program.
extern TForm1* Form1;
