// tavirconv.exe: the desktop window of the star catalogue converter on
// Windows.
#include <windows.h>
#include <commctrl.h>

#include "app/win32/main_window.h"
#include "app/win32/power_down.h"
#include "system/loaded_library.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    // Before anything can load a DLL.
    tavirconv::restrict_library_search();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);

    tavirconv::win32::window_services services;
    services.power_down = [] { return tavirconv::win32::power_down(tavirconv::win32::system_shutdown_calls()); };
    tavirconv::win32::TForm1 form(services);
    ::ShowWindow(form.handle(), show);
    ::UpdateWindow(form.handle());

    // Closing the window and the stop key both end the program here.
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (form.take_dialog_message(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return 0;
}
