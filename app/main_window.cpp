#include "app/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <exception>
#include <type_traits>
#include <vector>
#include <pthread.h>
#include <unistd.h>

#include "app/form_layout.h"
#include "app/message_box.h"
#include "app/power_down.h"
#include "app/up_down.h"
#include "run/conversion_run.h"

TForm1* Form1 = nullptr;

namespace {

using tavirconv::edit_box;
using tavirconv::message_icon;
using tavirconv::toggle;

double screen_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QString from_bytes(const std::string& text) { return QString::fromStdString(text); }

// Writes all of `line` to standard output. A line that cannot be written is
// dropped; a closed pipe must not end the program, so its signal is held
// back and taken away again.
void write_stdout(std::string_view line) {
    sigset_t broken_pipe, previous;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

    bool pipe_broke = false;
    while (!line.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            pipe_broke = errno == EPIPE;
            break;
        }
        line.remove_prefix(static_cast<std::size_t>(n));
    }
    if (pipe_broke && !already_pending) {
        const timespec no_wait{};
        sigtimedwait(&broken_pipe, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

TForm1::TForm1(window_services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    namespace form = tavirconv::form;
    using form::control_id;
    using form::control_kind;

    tavirconv::use_hint_style();
    setObjectName(QLatin1String(form::caption));
    setWindowTitle(QLatin1String(form::caption));
    setFont(tavirconv::window_font(screen_dpi(), services_.font_family));

    // The controls that the layout calls children of the window lie on the
    // client area above the status bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    QWidget* made[form::control_count] = {};
    const auto widget_of = [&](control_id id) -> QWidget* {
        for (std::size_t i = 0; i < form::control_count; ++i)
            if (form::controls[i].id == id) return made[i];
        return nullptr;
    };
    std::vector<QRadioButton*> sorting_group, catalogue_group;

    // Created in the table's order: a later control lies above an earlier one.
    for (std::size_t i = 0; i < form::control_count; ++i) {
        const form::control& c = form::controls[i];
        QWidget* parent_widget = c.parent == control_id::Form1 ? client : widget_of(c.parent);
        const QString text = QString::fromLatin1(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
        case control_kind::label: {
            auto* l = new QLabel(text, parent_widget);
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case control_kind::push_button: w = new QPushButton(text, parent_widget); break;
        case control_kind::status_bar: {
            auto* bar = new QStatusBar(this);
            bar->setSizeGripEnabled(true);
            // The status bar keeps the system's own font.
            QFont system_font = QApplication::font();
            system_font.setResolveMask(QFont::AllPropertiesResolved);
            bar->setFont(system_font);
            setStatusBar(bar);
            bar->setObjectName(QLatin1String(c.name));
            made[i] = bar;
            continue;
        }
        case control_kind::radio_frame:
        case control_kind::group_box: w = new QGroupBox(text, parent_widget); break;
        case control_kind::radio_button: {
            auto* r = new QRadioButton(text, parent_widget);
            (c.parent == control_id::Form1 ? sorting_group : catalogue_group).push_back(r);
            w = r;
            break;
        }
        case control_kind::edit_box: w = new QLineEdit(text, parent_widget); break;
        case control_kind::up_down:
            w = new tavirconv::up_down_control(static_cast<QLineEdit*>(made[i - 1]), form::spin_minimum,
                                               form::spin_maximum, form::spin_initial, parent_widget);
            break;
        case control_kind::check_box: w = new QCheckBox(text, parent_widget); break;
        }
        w->setObjectName(QLatin1String(c.name));
        if (c.hint) {
            w->setToolTip(QString::fromLatin1(c.hint));
            w->setToolTipDuration(form::hint_duration_ms);
        }
        made[i] = w;
    }

    // Placed once all exist, so that every caption is measured in the font
    // the window got.
    scale_ = form::fitting_scale(QFontMetrics(font()).height(), [&](const form::control& c) {
        return tavirconv::caption_need(*widget_of(c.id), c.kind);
    });
    for (std::size_t i = 0; i < form::control_count; ++i) {
        const form::control& c = form::controls[i];
        if (c.kind == control_kind::status_bar)
            made[i]->setFixedHeight(scale_(c.height));
        else
            made[i]->setGeometry(scale_(c.left), scale_(c.top), scale_(c.width), scale_(c.height));
    }

    const auto take = [&](auto*& member, control_id id) {
        member = static_cast<std::remove_reference_t<decltype(member)>>(widget_of(id));
    };
    take(Label_epoch, control_id::Label_epoch);
    take(Label1, control_id::Label1);
    take(Label4, control_id::Label4);
    take(Label2, control_id::Label2);
    take(Button1, control_id::Button1);
    take(StatusBar1, control_id::StatusBar1);
    take(RadioGroup1, control_id::RadioGroup1);
    take(RadioButton1, control_id::RadioButton1);
    take(RadioButton2, control_id::RadioButton2);
    take(RadioButton3, control_id::RadioButton3);
    take(RadioButton4, control_id::RadioButton4);
    take(GroupBox1, control_id::GroupBox1);
    take(PPM_catalogue, control_id::PPM_catalogue);
    take(SAO_catalogue, control_id::SAO_catalogue);
    take(SAOcat, control_id::SAOcat);
    take(ppmcat, control_id::ppmcat);
    take(magedit, control_id::magedit);
    take(UpDown1, control_id::UpDown1);
    take(epoch1, control_id::epoch1);
    take(powerdown_enabled, control_id::powerdown_enabled);

    QPalette red_text = Label4->palette();
    red_text.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label4->setPalette(red_text);
    // Enter and Space start a run only while the button has the focus.
    Button1->setAutoDefault(true);

    // Each radio group is exclusive on its own. In a button group only the
    // checked button is a tab stop, and the arrow keys stay within the group.
    for (const auto& buttons : {sorting_group, catalogue_group}) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : buttons) g->addButton(b);
        g->setExclusive(true);
    }
    for (std::size_t i = 0; i < form::control_count; ++i)
        if (form::controls[i].checked) static_cast<QAbstractButton*>(made[i])->setChecked(true);

    // The Tab key goes through the window's children in their tab order,
    // and through the children of a frame at the frame's own place.
    std::vector<QWidget*> tab_order;
    const auto add_tab_stops = [&](auto& self, control_id parent) -> void {
        for (std::size_t i = 0; i < form::control_count; ++i) {
            const form::control& c = form::controls[i];
            if (c.parent != parent || c.tab < 0) continue;
            if (c.stop != form::tab_stop::no) tab_order.push_back(made[i]);
            if (c.kind == control_kind::group_box) self(self, c.id);
        }
    };
    add_tab_stops(add_tab_stops, control_id::Form1);
    for (std::size_t i = 1; i < tab_order.size(); ++i) QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);

    resize(scale_(form::client_width), scale_(form::client_height));
    move(scale_(form::left), scale_(form::top));
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    qApp->installEventFilter(this);
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
}

void TForm1::Button1Click() {
    if (running_) return;
    running_ = true;
    input_blocked_ = true;
    close_requested_ = false;
    tavirconv::run_result result;
    try {
        result = tavirconv::start_run(*this);
    } catch (const std::exception& e) {
        // Nothing of the run is expected to throw; should anything still
        // escape, it is shown like a failed run.
        result.ending = tavirconv::run_ending::failed;
        result.error_text = tavirconv::error_box_text(e.what());
    }
    running_ = false;
    input_blocked_ = false;

    if (result.ending == tavirconv::run_ending::stopped) {
        end_program();
        return;
    }
    if (result.ending == tavirconv::run_ending::failed) {
        tavirconv::show_message_box(
            this, from_bytes(result.error_text),
            tavirconv::application_title(QCoreApplication::applicationFilePath()),
            QMessageBox::Critical);
    }
    // A close asked for while the run's last box was shown.
    if (close_requested_) end_program();
}

void TForm1::end_program() {
    close_requested_ = false;
    close();
}

bool TForm1::is_checked(toggle t) {
    switch (t) {
        case toggle::sort_tenth: return RadioButton1->isChecked();
        case toggle::sort_one: return RadioButton2->isChecked();
        case toggle::sort_three: return RadioButton3->isChecked();
        case toggle::sort_none: return RadioButton4->isChecked();
        case toggle::sao_catalogue: return SAOcat->isChecked();
        case toggle::ppm_catalogue: return ppmcat->isChecked();
        case toggle::powerdown_enabled: return powerdown_enabled->isChecked();
    }
    return false;
}

std::string TForm1::text_of(edit_box box) {
    switch (box) {
        case edit_box::epoch: return epoch1->text().toStdString();
        case edit_box::sao_catalogue: return SAO_catalogue->text().toStdString();
        case edit_box::ppm_catalogue: return PPM_catalogue->text().toStdString();
    }
    return {};
}

void TForm1::flag_epoch(bool invalid) {
    QPalette p = epoch1->palette();
    p.setColor(QPalette::Base,
               invalid ? QColor(255, 0, 0) : QApplication::palette(epoch1).color(QPalette::Base));
    epoch1->setPalette(p);
}

int TForm1::spin_position() { return UpDown1->position(); }

void TForm1::set_status_text(const std::string& text) {
    if (text.empty())
        StatusBar1->clearMessage();
    else
        StatusBar1->showMessage(from_bytes(text));
    // The run keeps the thread; the window is redrawn here, once per band.
    QCoreApplication::processEvents();
}

void TForm1::show_reading_progress(int percent) {
    set_status_text(percent < 0 ? std::string() : "Reading catalogue: " + std::to_string(percent) + " %");
}

void TForm1::set_caption(const std::string& text) {
    setWindowTitle(from_bytes(text));
    QCoreApplication::processEvents();
}

void TForm1::show_message(const std::string& text, const std::string& caption,
                          message_icon icon) {
    const bool blocked = input_blocked_;
    input_blocked_ = false;
    tavirconv::show_message_box(
        this, from_bytes(text), from_bytes(caption),
        icon == message_icon::error ? QMessageBox::Critical : QMessageBox::Information);
    input_blocked_ = blocked;
}

void TForm1::beep() { QApplication::beep(); }

bool TForm1::stop_key_down() {
    // Pending events are delivered first: a close request and, where the
    // keyboard cannot be asked, the F4 presses and releases.
    QCoreApplication::processEvents();
    if (close_requested_) return true;
    return services_.stop_key_down ? services_.stop_key_down() : stop_key_.down();
}

void TForm1::write_diagnostic(std::string_view line) { write_stdout(line); }

std::string TForm1::power_down() {
    return services_.power_down ? services_.power_down() : tavirconv::power_down();
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        // Where it is designed to be, unless that would put part of it off
        // the work area of the screen it is on: a layout scaled up for a
        // screen of many pixels per inch outgrows the place drawn for 120.
        // Done as it is first shown, when the frame the platform puts round
        // it has its size; a frame that a window manager adds later is the
        // manager's to keep on the screen.
        placed_ = true;
        if (const QScreen* on = screen()) {
            const QRect frame = frameGeometry(), work = on->availableGeometry();
            const tavirconv::form::screen_rect moved = tavirconv::form::moved_into(
                {frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()},
                {work.x(), work.y(), work.x() + work.width(), work.y() + work.height()});
            move(moved.left, moved.top);
        }
    }
    QMainWindow::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Taken up at the end of the current band, like the stop key.
        close_requested_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            stop_key_.observe(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::ApplicationDeactivate:
            stop_key_.forget();
            break;
        default:
            break;
    }
    if (input_blocked_ && event->isInputEvent()) return true;
    return QMainWindow::eventFilter(watched, event);
}
