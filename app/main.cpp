// tavirconv: the desktop window of the star catalogue converter.
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/message_box.h"
#include "app/start_folder.h"
#include "system/file.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

std::vector<std::string> arguments_of(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A start from the menu has no terminal to read standard error, so a folder
// that cannot be used is shown in a box as well.
int folder_failed(const std::string& message) {
    std::fprintf(stderr, "tavirconv: %s\n", message.c_str());
    tavirconv::show_message_box(
        nullptr, QString::fromStdString(message),
        tavirconv::application_title(QCoreApplication::applicationFilePath()),
        QMessageBox::Critical);
    return exit_failed;
}

}  // namespace

int main(int argc, char** argv) {
    using tavirconv::window_arguments;
    tavirconv::reopen_closed_standard_streams();

    // Help and version need no display, so they are answered before the
    // window system is started.
    if (const window_arguments early = tavirconv::parse_window_arguments(arguments_of(argc, argv));
        early.what == window_arguments::action::help) {
        std::fputs(tavirconv::window_usage_text, stdout);
        return exit_ok;
    } else if (early.what == window_arguments::action::version) {
        std::printf("tavirconv %s\n", TAVIRCONV_VERSION);
        return exit_ok;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TAVIRCONV_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVIRCONV_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(TAVIRCONV_APP_ID)));

    // What is left once the toolkit has taken its own options.
    const window_arguments arguments = tavirconv::parse_window_arguments(arguments_of(argc, argv));
    if (arguments.what == window_arguments::action::usage_error) {
        std::fprintf(stderr, "tavirconv: %s\nTry 'tavirconv --help'.\n", arguments.error.c_str());
        return exit_usage;
    }

    std::string folder;
    switch (arguments.folder) {
        case tavirconv::start_folder::current: break;
        case tavirconv::start_folder::home:
            folder = tavirconv::home_folder();
            if (folder.empty())
                return folder_failed("Cannot find your home folder: HOME is not set and the "
                                     "account names none. Start tavirconv with --folder DIR.");
            break;
        case tavirconv::start_folder::given: folder = arguments.folder_path; break;
        case tavirconv::start_folder::ask: {
            const QString chosen = QFileDialog::getExistingDirectory(
                nullptr, QStringLiteral("Folder for the star database"),
                QString::fromStdString(tavirconv::home_folder()));
            // Cancelling the dialog cancels the start.
            if (chosen.isEmpty()) return exit_ok;
            folder = chosen.toStdString();
            break;
        }
    }
    if (!folder.empty()) {
        if (const std::string failure = tavirconv::enter_folder(folder); !failure.empty())
            return folder_failed(failure);
    }

    {
        TForm1 window;
        Form1 = &window;
        window.show();
        application.exec();
        Form1 = nullptr;
    }
    // Closing the window and the stop key both end the program here.
    return exit_ok;
}
