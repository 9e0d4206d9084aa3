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
#include <pthread.h>
#include <unistd.h>

#include "app/message_box.h"
#include "app/power_down.h"
#include "app/up_down.h"
#include "run/conversion_run.h"

TForm1* Form1 = nullptr;

namespace {

using tavirconv::edit_box;
using tavirconv::message_icon;
using tavirconv::toggle;

const char* const sao_hint =
    "Download suppl_1.dat, suppl_2.dat, tyc2.dat.01, tyc2.dat.02... files from: "
    "ftp://cdsarc.u-strasbg.fr/cats/I/259/";
const char* const ppm_hint = "Download files from: ftp://cdsarc.u-strasbg.fr/cats/I/322A/UCAC4/";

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
    : QMainWindow(parent), scale_(screen_dpi()), services_(std::move(services)) {
    tavirconv::use_hint_style();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(tavirconv::window_font(scale_));

    // The controls that the layout calls children of the window lie on the
    // client area above the status bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    const auto place = [this](QWidget* w, const char* name, int left, int top, int width,
                              int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(scale_(left), scale_(top), scale_(width), scale_(height));
    };
    const auto label = [&](const char* name, const char* text, int left, int top, int width,
                           int height) {
        auto* l = new QLabel(QString::fromLatin1(text), client);
        l->setTextFormat(Qt::PlainText);
        place(l, name, left, top, width, height);
        return l;
    };
    const auto radio = [&](QWidget* parent_widget, const char* name, const char* text, int left,
                           int top, int width, int height) {
        auto* r = new QRadioButton(QString::fromLatin1(text), parent_widget);
        place(r, name, left, top, width, height);
        return r;
    };
    const auto edit = [&](QWidget* parent_widget, const char* name, const char* text, int left,
                          int top, int width, int height) {
        auto* e = new QLineEdit(QString::fromLatin1(text), parent_widget);
        place(e, name, left, top, width, height);
        return e;
    };

    // Created in the layout's order: a later control lies above an earlier one.
    Label_epoch = label("Label_epoch",
                        "Epoch  (take current or next year so star proper motion is "
                        "compensated correctly for that year",
                        200, 267, 544, 16);
    Label1 = label("Label1",
                   "Maximum magnitude [0.1] So value 130 is equivalent to magnitude13.0 .", 200,
                   229, 419, 16);
    Label4 = label("Label4", "Hold F4  key  to stop", 512, 480, 121, 16);
    QPalette red_text = Label4->palette();
    red_text.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label4->setPalette(red_text);
    Label2 = label("Label2", "2015-6-2", 768, 499, 50, 16);

    Button1 = new QPushButton(QStringLiteral("Start"), client);
    place(Button1, "Button1", 120, 464, 75, 25);
    // Enter and Space start a run only while the button has the focus.
    Button1->setAutoDefault(true);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(scale_(19));
    // The status bar keeps the system's own font.
    QFont system_font = QApplication::font();
    system_font.setResolveMask(QFont::AllPropertiesResolved);
    StatusBar1->setFont(system_font);
    setStatusBar(StatusBar1);

    RadioGroup1 = new QGroupBox(QStringLiteral("Sorting accuracy"), client);
    place(RadioGroup1, "RadioGroup1", 21, 307, 777, 129);
    RadioButton1 = radio(client, "RadioButton1", "Sorting at 0.1 magnitude  accuracy (best). ", 48,
                         331, 625, 17);
    RadioButton2 = radio(client, "RadioButton2", "Sorting at 1.0 magnitude  accuracy (medium).",
                         48, 355, 625, 17);
    RadioButton3 = radio(client, "RadioButton3", "Sorting at 3.0 magnitude accuracy (poor).", 48,
                         379, 361, 17);
    RadioButton4 = radio(client, "RadioButton4",
                         "No sorting on magnitude, Very fast for testing. Set  in TAVIR star "
                         "density to maximum to see stars.",
                         48, 403, 617, 17);

    GroupBox1 = new QGroupBox(QStringLiteral("Location of catalogue input files."), client);
    place(GroupBox1, "GroupBox1", 24, 40, 777, 161);
    PPM_catalogue = edit(GroupBox1, "PPM_catalogue", "ppm_complete.txt", 16, 72, 281, 24);
    SAO_catalogue = edit(GroupBox1, "SAO_catalogue", "sao_complete.txt", 16, 32, 281, 24);
    SAOcat = radio(GroupBox1, "SAOcat", "SAO catalogue", 328, 40, 113, 17);
    ppmcat = radio(GroupBox1, "ppmcat", "PPM catalogue", 328, 72, 113, 17);

    magedit = edit(client, "magedit", "140", 24, 224, 121, 24);
    UpDown1 = new tavirconv::up_down_control(magedit, 20, 234, 140, client);
    place(UpDown1, "UpDown1", 145, 224, 20, 24);
    epoch1 = edit(client, "epoch1", "2016", 24, 264, 121, 24);
    powerdown_enabled = new QCheckBox(QStringLiteral("Power down after completion"), client);
    place(powerdown_enabled, "powerdown_enabled", 512, 456, 233, 17);

    // Each radio group is exclusive on its own. In a button group only the
    // checked button is a tab stop, and the arrow keys stay within the group.
    const auto group = [this](std::initializer_list<QRadioButton*> buttons) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : buttons) g->addButton(b);
        g->setExclusive(true);
    };
    group({RadioButton1, RadioButton2, RadioButton3, RadioButton4});
    group({SAOcat, ppmcat});
    RadioButton1->setChecked(true);
    SAOcat->setChecked(true);

    QWidget* const tab_order[] = {Button1, RadioButton1, RadioButton2, RadioButton3,
                                  RadioButton4, PPM_catalogue, SAO_catalogue, SAOcat,
                                  ppmcat, magedit, epoch1, powerdown_enabled};
    for (std::size_t i = 1; i < std::size(tab_order); ++i)
        QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);

    const std::pair<QWidget*, const char*> hints[] = {
        {SAO_catalogue, sao_hint},
        {PPM_catalogue, ppm_hint},
        {magedit, "Sort up to this magnitude"},
        {epoch1, "Epoch will be used to calculate the star position for this year or part of "
                 "the year."},
        {powerdown_enabled, "If selected, shutdown computer after completion."},
    };
    for (const auto& [w, hint] : hints) {
        w->setToolTip(QString::fromLatin1(hint));
        w->setToolTipDuration(2500);
    }

    resize(scale_(870), scale_(537));
    move(scale_(293), scale_(131));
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
