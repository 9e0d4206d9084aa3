#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it, silently (/S): it
# installs for the user alone into %LOCALAPPDATA%\Programs\tavirconv; its
# Start-menu entry starts the installed window in Documents\tavirconv, which
# holds the samples; the installed command line converts a sample there to
# the Linux build's bytes; the uninstaller is registered for the user, and
# run silently it leaves no program file, no entry and no registry key, and
# keeps the user's databases in Documents\tavirconv. A gdiplus.dll planted
# in the installed folder, which the user may write to, is loaded by neither
# installed program (planted_dll_test.sh).
#
# Usage: installer_test.sh WINE-RUN SETUP-EXE WIN-PROBE-EXE LINUX-CLI SAMPLES-FOLDER PLANTED-DLL
set -u
wine_run=$(realpath "$1")
setup=$(realpath "$2")
probe_exe=$(realpath "$3")
linux_cli=$(realpath "$4")
samples=$(realpath "$5")
planted=$(realpath "$6")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-installer-XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"
wine_cmd() { "$wine_run" cmd /c "$@" 2>/dev/null | tr -d '\r'; }
# The Linux path of a Windows one.
unix_path() { "$wine_run" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tavirconv'

local_app_data=$(wine_cmd echo '%LOCALAPPDATA%')
programs_dir="$local_app_data\\Programs\\tavirconv"
start_menu="$(wine_cmd echo '%APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs"
documents=$("$wine_run" "$probe_exe" folder documents 2>/dev/null | tr -d '\r')
installed=$(unix_path "$programs_dir")
shortcut=$(unix_path "$start_menu\\tavirconv.lnk")
user_folder=$(unix_path "$documents\\tavirconv")
check "the folders are known ($installed, $user_folder)" test -n "$local_app_data" -a -n "$documents"

"$wine_run" "$setup" /S >/dev/null 2>&1
check "silent install exits 0" test $? -eq 0
for file in tavirconv.exe tavirconv-cli.exe uninstall.exe LICENSE.txt README.txt; do
    check "installed $file" test -f "$installed/$file"
done
check "the samples are in Documents\\tavirconv" \
    cmp -s "$user_folder/sao_complete.txt" "$samples/sao_complete.txt"
check "both of them" cmp -s "$user_folder/ppm_complete.txt" "$samples/ppm_complete.txt"

check "the Start-menu entry exists" test -f "$shortcut"
link=$("$wine_run" "$probe_exe" shortcut "$start_menu\\tavirconv.lnk" 2>/dev/null | tr -d '\r')
check "it starts the installed window ($link)" test "${link%%|*}" = "$programs_dir\\tavirconv.exe"
check "in Documents\\tavirconv" test "${link#*|}" = "$documents\\tavirconv"

check "the uninstaller is registered for the user" bash -c "'$wine_run' reg query '$key' /v UninstallString >/dev/null 2>&1"
check "with the installed uninstaller" \
    bash -c "'$wine_run' reg query '$key' /v UninstallString 2>/dev/null | tr -d '\r' | grep -qF '$programs_dir\\uninstall.exe'"

# The installed command line, from the user's folder, on its sample.
(cd "$user_folder" && "$wine_run" "$installed/tavirconv-cli.exe" >/dev/null 2>"$work/err")
check "the installed CLI converts the sample" test $? -eq 0
(cd "$work" && "$linux_cli" --input "$samples/sao_complete.txt" >/dev/null 2>&1)
check "to the Linux build's bytes" cmp -s "$user_folder/sao_tavr.dat" "$work/sao_tavr.dat"

bash "$(dirname "${BASH_SOURCE[0]}")/planted_dll_test.sh" "$wine_run" "$planted" "$probe_exe" \
    "$samples/sao_complete.txt" "$installed"
check "the installed programs load no gdiplus.dll planted beside them" test $? -eq 0

# A sample the user has changed is theirs: installing again keeps it.
printf 'changed by the user\r\n' >>"$user_folder/ppm_complete.txt"
cp "$user_folder/ppm_complete.txt" "$work/changed.txt"
"$wine_run" "$setup" /S >/dev/null 2>&1
check "installing again keeps a changed sample" cmp -s "$user_folder/ppm_complete.txt" "$work/changed.txt"

# The uninstaller copies itself away and returns at once; it is done when
# the program folder is gone (20 s at most).
"$wine_run" "$installed/uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 100); do
    [[ -e $installed ]] || break
    sleep 0.2
done
check "silent uninstall leaves no program folder" test ! -e "$installed"
check "no Start-menu entry" test ! -e "$shortcut"
check "no registry key" bash -c "! '$wine_run' reg query '$key' >/dev/null 2>&1"
check "and keeps the user's database" cmp -s "$user_folder/sao_tavr.dat" "$work/sao_tavr.dat"
finish
