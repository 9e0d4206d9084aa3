// win_probe: looks at the windows of another program under the same Wine
// prefix, for the end-to-end window test, which drives that program with
// real mouse and keys and reads back what it shows.
//
//   win_probe windows                 visible top-level windows: title
// A TITLE may also be a window class: TForm1 finds the form whatever its
// caption.
//
//   win_probe controls TITLE          each control of that window, one a line:
//                                     class|text|checked|left,top,width,height
//                                     (relative to the window's client area)
//   win_probe focus TITLE             the text of the control with the focus
//   win_probe origin TITLE            the client area's top-left on the screen
//   win_probe hint                    the text of the hint on show, if any
//   win_probe set TITLE N TEXT        sets the text of the window's N-th edit box
//   win_probe shortcut LINK.lnk       the shortcut's target and working folder:
//                                     target|folder
//   win_probe folder documents        the user's Documents folder
//   win_probe load DLL                loads DLL the ordinary way (the
//                                     program's folder first) and prints the
//                                     file it got
//   win_probe close TITLE             asks the window to close (WM_CLOSE)
//
// Exit status 1 when the window is not there.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string text_of(HWND w) {
    char buffer[1024] = {};
    ::SendMessageTimeoutA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    return buffer;
}

std::string class_of(HWND w) {
    char buffer[256] = {};
    ::GetClassNameA(w, buffer, sizeof buffer);
    return buffer;
}

HWND top_level(const std::string& title) {
    struct search {
        std::string title;
        HWND found = nullptr;
    } s{title};
    ::EnumWindows(
        [](HWND w, LPARAM p) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<search*>(p);
            if (!::IsWindowVisible(w) || (text_of(w) != s->title && class_of(w) != s->title)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::vector<HWND> children_of(HWND top) {
    std::vector<HWND> all;
    ::EnumChildWindows(
        top,
        [](HWND w, LPARAM p) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

}  // namespace

// The target and working folder of a shell link, read as the shell reads it.
int print_shortcut(const char* path) {
    if (FAILED(::CoInitialize(nullptr))) return 1;
    int status = 1;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t wide[MAX_PATH] = {};
            ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
            char target[MAX_PATH] = {}, folder[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
                SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH))) {
                std::printf("%s|%s\n", target, folder);
                status = 0;
            }
            file->Release();
        }
        link->Release();
    }
    ::CoUninitialize();
    return status;
}

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shortcut" && argc > 2) return print_shortcut(argv[2]);
    if (command == "folder" && argc > 2 && std::string(argv[2]) == "documents") {
        char path[MAX_PATH] = {};
        if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return 1;
        std::printf("%s\n", path);
        return 0;
    }
    if (command == "load" && argc > 2) {
        const HMODULE library = ::LoadLibraryA(argv[2]);
        char path[MAX_PATH] = {};
        if (library == nullptr || ::GetModuleFileNameA(library, path, MAX_PATH) == 0) return 1;
        std::printf("%s\n", path);
        return 0;
    }
    if (command == "windows") {
        ::EnumWindows(
            [](HWND w, LPARAM) CALLBACK -> BOOL {
                if (::IsWindowVisible(w)) std::printf("%s\n", text_of(w).c_str());
                return TRUE;
            },
            0);
        return 0;
    }
    if (command == "hint") {
        HWND tip = nullptr;
        while ((tip = ::FindWindowExA(nullptr, tip, "tooltips_class32", nullptr)) != nullptr)
            if (::IsWindowVisible(tip)) std::printf("%s\n", text_of(tip).c_str());
        return 0;
    }
    if (argc < 3) return 2;
    const HWND top = top_level(argv[2]);
    if (top == nullptr) return 1;
    if (command == "controls") {
        POINT origin{0, 0};
        ::ClientToScreen(top, &origin);
        for (HWND w : children_of(top)) {
            RECT r{};
            ::GetWindowRect(w, &r);
            const LRESULT checked = ::SendMessageA(w, BM_GETCHECK, 0, 0);
            std::printf("%s|%s|%d|%ld,%ld,%ld,%ld\n", class_of(w).c_str(), text_of(w).c_str(),
                        class_of(w) == "Button" && checked == BST_CHECKED, r.left - origin.x, r.top - origin.y,
                        r.right - r.left, r.bottom - r.top);
        }
        return 0;
    }
    if (command == "focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(top, nullptr), &info) || info.hwndFocus == nullptr)
            return 1;
        std::printf("%s\n", text_of(info.hwndFocus).c_str());
        return 0;
    }
    if (command == "close") return ::PostMessageA(top, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == "origin") {
        POINT origin{0, 0};
        ::ClientToScreen(top, &origin);
        std::printf("%ld %ld\n", origin.x, origin.y);
        return 0;
    }
    if (command == "set" && argc > 4) {
        int n = std::atoi(argv[3]);
        for (HWND w : children_of(top))
            if (class_of(w) == "Edit" && n-- == 0) {
                ::SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
                return 0;
            }
        return 1;
    }
    return 2;
}
