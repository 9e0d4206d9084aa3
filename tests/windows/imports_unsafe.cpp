// A program that imports what the Windows programs must not: gdiplus.dll,
// and COMCTL32.dll with no manifest that pins the common controls. It is
// never run; scripts/check-windows-imports must refuse it.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

int main() {
    ::InitCommonControls();
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok ? 0 : 1;
}
