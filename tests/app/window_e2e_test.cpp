// tavirconv in a real window on a private X server, driven like a person with
// xdotool: mouse clicks and keys on the window and on its message boxes.
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main_window.h"
#include "sao_catalogue.h"

namespace {

using window_test::read_file;
using window_test::record_magnitudes;
using window_test::write_sao_catalogue;

QString xdotool_program;
QString window_program;

QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(xdotool_program, arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The first visible window whose name matches `pattern`, waited for.
QString wait_for_window(const QString& pattern, int timeout_ms = 20000) {
    QDeadlineTimer deadline(timeout_ms);
    do {
        const QString ids = xdotool({"search", "--onlyvisible", "--name", pattern});
        if (!ids.isEmpty()) return ids.section(u'\n', 0, 0);
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return {};
}

bool wait_until_gone(const QString& pattern) {
    return QTest::qWaitFor([&] {
        return xdotool({"search", "--onlyvisible", "--name", pattern}).isEmpty();
    }, 10000);
}

QRect window_rect(const QString& id) {
    QRect r;
    for (const QString& line : xdotool({"getwindowgeometry", "--shell", id}).split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith("X=")) r.moveLeft(value.toInt());
        if (line.startsWith("Y=")) r.moveTop(value.toInt());
        if (line.startsWith("WIDTH=")) r.setWidth(value.toInt());
        if (line.startsWith("HEIGHT=")) r.setHeight(value.toInt());
    }
    return r;
}

// Copies a message box's text as a person would, with Ctrl+C on the box,
// and reads it back from the clipboard.
QString copy_box_text(const QString& box) {
    QGuiApplication::clipboard()->setText(QString());
    xdotool({"windowfocus", "--sync", box});
    xdotool({"key", "ctrl+c"});
    QString text;
    (void)QTest::qWaitFor([&] {
        text = QGuiApplication::clipboard()->text();
        return !text.isEmpty();
    }, 5000);
    return text;
}

// Where the dark pixels of text lie within an area of the screen.
struct ink {
    int pixels = 0;
    int left = INT_MAX;
    int right = -1;
};
ink dark_pixels(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    ink found;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 110) {
                ++found.pixels;
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
            }
    return found;
}

// The program, started in a folder of its own; ended if still running.
class program {
public:
    explicit program(const QString& folder) {
        process_.setWorkingDirectory(folder);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(window_program, {});
    }
    ~program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Where the program's window places things on this X server: a window
// built here, in the same fonts, is scaled alike.
struct window_places {
    QSize window_size;
    QPoint start_button;
    QRect status_text_area;  // the status bar, without its size grip
    QPoint sao_edit_box;
};
window_places places_on_this_screen() {
    const TForm1 form;
    const tavirconv::window_scale& scale = form.scale();
    const int bar_height = scale(19), width = scale(870), height = scale(537);
    return {QSize(width, height), form.Button1->geometry().center(),
            QRect(0, height - bar_height, width - 20, bar_height),
            form.SAO_catalogue->mapTo(&form, form.SAO_catalogue->rect().center())};
}

std::vector<int> every_tenth(int repeats) {
    std::vector<int> tenths;
    for (int i = 0; i < repeats; ++i)
        for (int t = -19; t <= 160; ++t) tenths.push_back(t);
    return tenths;
}

}  // namespace

class window_e2e_test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const window_places places = places_on_this_screen();
        window_size = places.window_size;
        start_button = places.start_button;
        status_text_area = places.status_text_area;
        sao_edit_box = places.sao_edit_box;
    }
    void init() {
        scratch_ = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch_->isValid());
    }
    void cleanup() { scratch_.reset(); }

    void start_converts_and_reports() {
        QVERIFY(write_sao_catalogue(scratch_->filePath("sao_complete.txt"), every_tenth(1)));
        program tavirconv(scratch_->path());
        const QString window = wait_for_window("^Form1$");
        QVERIFY2(!window.isEmpty(), "no window Form1");
        const QRect frame = window_rect(window);
        QCOMPARE(frame.size(), window_size);
        const QRect status = status_text_area.translated(frame.topLeft());
        // The window is mapped before its first paint reaches the screen;
        // until then the area reads black. Once painted, the bar is empty.
        QTRY_COMPARE_WITH_TIMEOUT(dark_pixels(status).pixels, 0, 10000);

        xdotool({"mousemove", "--window", window, QString::number(start_button.x()),
                 QString::number(start_button.y()), "click", "1"});
        const QString ready = wait_for_window("^Ready$");
        QVERIFY2(!ready.isEmpty(), "no Ready box");
        QVERIFY2(copy_box_text(ready).contains("\nReady.   Stars done:160\n"),
                 qPrintable(QGuiApplication::clipboard()->text()));
        xdotool({"key", "Return"});
        QVERIFY(wait_until_gone("^Ready$"));

        const QString progress = "Now doing magnitude: 14.0 to 14.0    Stars done: 160";
        QCOMPARE(xdotool({"getwindowname", window}), progress);
        // The status bar shows a line as wide as the progress line in its font
        // (once the area the box uncovered has been repainted).
        const int width = QFontMetrics(QApplication::font()).horizontalAdvance(progress);
        ink text;
        const bool as_wide = QTest::qWaitFor([&] {
            text = dark_pixels(status);
            return text.pixels > 0 && std::abs(text.right - text.left + 1 - width) <= 4;
        }, 10000);
        QVERIFY2(as_wide, qPrintable(QString("text %1 to %2, expected width %3")
                                         .arg(text.left).arg(text.right).arg(width)));
        QCOMPARE(read_file(scratch_->filePath("sao_tavr.dat")).size(), 111 + 11 * 160);
        QCOMPARE(tavirconv.process().state(), QProcess::Running);
    }

    void holding_f4_ends_the_program() {
        // 300,000 stars, 50,000 of them in the first band (up to 1.0).
        const std::vector<int> catalogue = every_tenth(300000 / 180 + 1);
        QVERIFY(write_sao_catalogue(scratch_->filePath("sao_complete.txt"), catalogue));
        program tavirconv(scratch_->path());
        const QString window = wait_for_window("^Form1$");
        QVERIFY(!window.isEmpty());

        // F4 goes down while another window has the keyboard focus: the
        // program sees no key event, only the keyboard's state.
        QWidget elsewhere;
        elsewhere.setWindowTitle("elsewhere");
        elsewhere.setGeometry(0, 0, 100, 50);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        xdotool({"windowfocus", "--sync", QString::number(elsewhere.winId())});
        xdotool({"keydown", "F4"});
        xdotool({"mousemove", "--window", window, QString::number(start_button.x()),
                 QString::number(start_button.y()), "click", "1"});
        const bool ended = tavirconv.process().waitForFinished(30000);
        xdotool({"keyup", "F4"});
        QVERIFY(ended);
        QCOMPARE(tavirconv.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(tavirconv.process().exitCode(), 0);

        // The header and the whole first band, in catalogue order.
        std::vector<int> first_band;
        for (int t : catalogue)
            if (t <= 10) first_band.push_back(t);
        const QByteArray database = read_file(scratch_->filePath("sao_tavr.dat"));
        QCOMPARE(database.size(), 111 + 11 * qsizetype(first_band.size()));
        QVERIFY(record_magnitudes(database) == first_band);
    }

    void unwritable_database_shows_error_and_window_goes_on() {
        QVERIFY(write_sao_catalogue(scratch_->filePath("sao_complete.txt"), every_tenth(1)));
        // A folder in the place of the database file.
        QVERIFY(QDir(scratch_->path()).mkdir("sao_tavr.dat"));
        program tavirconv(scratch_->path());
        const QString window = wait_for_window("^Form1$");
        QVERIFY(!window.isEmpty());

        xdotool({"mousemove", "--window", window, QString::number(start_button.x()),
                 QString::number(start_button.y()), "click", "1"});
        const QString error = wait_for_window("^tavirconv$");
        QVERIFY2(!error.isEmpty(), "no error box");
        QVERIFY2(copy_box_text(error).contains("\nCannot write sao_tavr.dat: I/O error 21.\n"),
                 qPrintable(QGuiApplication::clipboard()->text()));
        xdotool({"key", "Return"});
        QVERIFY(wait_until_gone("^tavirconv$"));

        // Start keeps the focus; Return on it starts the next run.
        QVERIFY(QDir(scratch_->path()).rmdir("sao_tavr.dat"));
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "Return"});
        const QString ready = wait_for_window("^Ready$");
        QVERIFY2(!ready.isEmpty(), "no Ready box after the error");
        xdotool({"key", "Return"});
        QVERIFY(wait_until_gone("^Ready$"));
        QCOMPARE(read_file(scratch_->filePath("sao_tavr.dat")).size(), 111 + 11 * 160);
    }

    // A catalogue as the data centre ships it, a ReadMe and a gzip'd data
    // file, named by its folder in the edit box.
    void a_folder_that_its_readme_describes_converts() {
        const QString folder = scratch_->filePath("I239");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray rule(80, '-');
        QFile readme(folder + "/ReadMe");
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("I/239     Stars for a test\n" + QByteArray(80, '=') +
                     "\n\nByte-by-byte Description of file: hip_main.dat\n" + rule +
                     "\n   Bytes Format Units   Label     Explanations\n" + rule +
                     "\n   1-  6  I6    ---     HIP       Identifier\n"
                     "   8- 19  F12.8 deg     RAdeg     ? Right ascension (ICRS, Epoch=J1991.25)\n"
                     "  21- 32  F12.8 deg     DEdeg     ? Declination (ICRS, Epoch=J1991.25)\n"
                     "  34- 38  F5.2  mag     Vmag      ? Magnitude in Johnson V\n" +
                     rule + "\n");
        readme.close();
        QFile data(folder + "/hip_main.dat");
        QVERIFY(data.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 25; ++i)
            data.write(QString::asprintf("%6d %12.8f %12.8f %5.2f\n", i, i * 14.0, i * 3.0 - 40, i * 0.4).toLatin1());
        data.write("    26                            5.00\n");  // no position: rejected
        data.close();
        QCOMPARE(QProcess::execute("gzip", {folder + "/hip_main.dat"}), 0);

        program tavirconv(scratch_->path());
        const QString window = wait_for_window("^Form1$");
        QVERIFY(!window.isEmpty());
        // The edit box's text chosen whole and typed over, as a person would.
        xdotool({"mousemove", "--window", window, QString::number(sao_edit_box.x()),
                 QString::number(sao_edit_box.y()), "click", "1"});
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "I239"});
        xdotool({"mousemove", "--window", window, QString::number(start_button.x()),
                 QString::number(start_button.y()), "click", "1"});
        const QString ready = wait_for_window("^Ready$");
        QVERIFY2(!ready.isEmpty(), "no Ready box");
        QVERIFY2(copy_box_text(ready).contains("\nReady.   Stars done:25\n"),
                 qPrintable(QGuiApplication::clipboard()->text()));
        xdotool({"key", "Return"});
        QVERIFY(wait_until_gone("^Ready$"));
        QCOMPARE(read_file(scratch_->filePath("sao_tavr.dat")).size(), 111 + 11 * 25);
    }

    // Gaia DR3 bulk parts as the archive ships them, gzip'd, in a folder
    // named in the edit box: the stars up to the window's limit (14.0), V
    // from G and BP - RP (G where BP - RP is missing), sorted by band.
    void gaia_folder_of_gzip_parts_converts() {
        const QString header =
            "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n"
            "# - {name: designation, datatype: string}\n# - {name: ref_epoch, unit: yr, datatype: float64}\n"
            "# - {name: ra, unit: deg, datatype: float64}\n# - {name: dec, unit: deg, datatype: float64}\n"
            "# - {name: phot_g_mean_mag, unit: mag, datatype: float32}\n# - {name: bp_rp, unit: mag, datatype: float32}\n"
            "designation,ref_epoch,ra,dec,phot_g_mean_mag,bp_rp\n";
        const QStringList parts[] = {
            {"\"Gaia DR3 1\",2016.0,10.5,-20.25,12.0,0.5", "\"Gaia DR3 2\",2016.0,11.5,20.25,18.0,1.0",
             "\"Gaia DR3 3\",2016.0,12.5,-2.25,5.0,1.0"},
            {"\"Gaia DR3 4\",2016.0,200.5,40.0,9.0,null", "\"Gaia DR3 5\",2016.0,300.5,-40.0,16.0,2.0"},
        };
        QVERIFY(QDir(scratch_->path()).mkdir("gaia"));
        for (int k = 0; k < 2; ++k) {
            const QString name = scratch_->filePath(QString("gaia/GaiaSource_%1.csv").arg(k));
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((header + parts[k].join(u'\n') + "\n").toUtf8());
            f.close();
            QCOMPARE(QProcess::execute("gzip", {"-n", name}), 0);
        }
        program tavirconv(scratch_->path());
        const QString window = wait_for_window("^Form1$");
        QVERIFY2(!window.isEmpty(), "no window Form1");

        xdotool({"mousemove", "--window", window, QString::number(sao_edit_box.x()),
                 QString::number(sao_edit_box.y()), "click", "1"});
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "gaia"});
        xdotool({"mousemove", "--window", window, QString::number(start_button.x()),
                 QString::number(start_button.y()), "click", "1"});
        const QString ready = wait_for_window("^Ready$");
        QVERIFY2(!ready.isEmpty(), "no Ready box");
        QVERIFY2(copy_box_text(ready).contains("\nReady.   Stars done:3\n"),
                 qPrintable(QGuiApplication::clipboard()->text()));
        xdotool({"key", "Return"});
        QVERIFY(wait_until_gone("^Ready$"));
        // 5.0 + 0.21414, 9.0 (G: no BP - RP), 12.0 + 0.0720375, by band.
        QVERIFY(record_magnitudes(read_file(scratch_->filePath("sao_tavr.dat"))) == std::vector<int>({52, 90, 121}));
    }

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    QSize window_size;
    QPoint start_button;
    QRect status_text_area;
    QPoint sao_edit_box;
};

namespace {

// Starts Xvfb on a free display; returns its process id and sets DISPLAY.
pid_t start_x_server(const char* xvfb) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        const std::string fd = std::to_string(ends[1]);
        execl(xvfb, xvfb, "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    char number[16] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof number) - 1) {
        const ssize_t n = read(ends[0], number + got, sizeof number - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || number[got + n - 1] == '\n') {
            got += n > 0 ? n : 0;
            break;
        }
        got += n;
    }
    close(ends[0]);
    if (pid < 0 || got == 0) return -1;
    setenv("DISPLAY", (":" + std::string(number, std::strlen(number) - 1)).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    // A runtime folder of our own, shared with the program under test.
    char runtime[] = "/tmp/window-e2e-XXXXXX";
    if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    window_program = QString::fromLocal8Bit(TAVIRCONV_PROGRAM);
    xdotool_program = QString::fromLocal8Bit(TAVIRCONV_XDOTOOL);
    const pid_t server = start_x_server(TAVIRCONV_XVFB);
    if (server < 0) {
        std::fprintf(stderr, "cannot start the X server\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result;
    {
        QApplication application(argc, argv);
        window_e2e_test tests;
        result = QTest::qExec(&tests, argc, argv);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    rmdir(runtime);
    return result;
}

#include "window_e2e_test.moc"
