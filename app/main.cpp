// tavirconv: the desktop window of the star catalogue converter.
#include <QApplication>

#include "app/main_window.h"
#include "system/file.h"

int main(int argc, char** argv) {
    tavirconv::reopen_closed_standard_streams();
    QApplication application(argc, argv);
    {
        TForm1 window;
        Form1 = &window;
        window.show();
        application.exec();
        Form1 = nullptr;
    }
    // Closing the window and the stop key both end the program here.
    return 0;
}
