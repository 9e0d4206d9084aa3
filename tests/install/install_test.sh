#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR, as a package build does, and uses
# what was installed as a user meets it: the programs, the sample catalogues,
# the menu entry, the software-centre metadata and the manual pages.
# Usage: install_test.sh BUILD-DIR SAMPLES-FOLDER BUILT-CLI VERSION APP-ID
#                        WINDOW(ON|OFF) MAN(ON|OFF) [CANVAS-MODULE]
# CANVAS-MODULE is where the preview's Cairo canvas is installed, under the
# prefix; none when the build draws no preview with Cairo.
set -u
build=$(realpath "$1")
samples=$(realpath "$2")
built_cli=$(realpath "$3")
version=$4
app_id=$5
window=$6
man=$7
canvas_module=${8:-}

work=$(mktemp -d)
window_pid=
xvfb_pid=
cleanup() {
    [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../cli/checks.sh"
same_text() {  # same_text DESCRIPTION EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'expected: %s\n  actual: %s\n' "$2" "$3" >&2
    fi
    check "$1" test "$2" = "$3"
}
need() {
    command -v "$1" >/dev/null || { echo "$1 is missing: run scripts/install-deps" >&2; exit 1; }
}
need desktop-file-validate
need appstreamcli
need man
if [ "$window" = ON ]; then
    need Xvfb
    need xdotool
fi

root=$work/root
usr=$root/usr
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# Exactly the files a user's system gets, no fewer and no more.
expected=(
    /usr/bin/tavirconv-cli
    /usr/share/doc/tavirconv/changelog.gz
    /usr/share/doc/tavirconv/copyright
    /usr/share/tavirconv/samples/ppm_complete.txt
    /usr/share/tavirconv/samples/sao_complete.txt
)
if [ "$window" = ON ]; then
    expected+=(
        /usr/bin/tavirconv
        "/usr/share/applications/$app_id.desktop"
        "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
        "/usr/share/metainfo/$app_id.metainfo.xml"
    )
    [ "$man" = ON ] && expected+=(/usr/share/man/man1/tavirconv.1.gz)
fi
[ "$man" = ON ] && expected+=(/usr/share/man/man1/tavirconv-cli.1.gz)
[ -n "$canvas_module" ] && expected+=("/usr/$canvas_module")
printf '%s\n' "${expected[@]}" | sort >"$work/expected-files"
(cd "$root" && find . ! -type d | sed 's/^\.//' | sort) >"$work/installed-files"
diff "$work/expected-files" "$work/installed-files" >&2
check "the installed files are those expected" cmp -s "$work/expected-files" "$work/installed-files"

# A run path would let an installed program load libraries from the build.
for program in "$usr"/bin/*; do
    check "$(basename "$program") has no run path" \
        bash -c "! readelf -d '$program' | grep -qE 'RPATH|RUNPATH'"
done

# The command line program, from a folder of the user's, on the installed
# samples: the same bytes and the same output as the build's own program.
same_text "tavirconv-cli --version" "tavirconv-cli $version" "$("$usr/bin/tavirconv-cli" --version)"
for layout in sao ppm; do
    sample=$usr/share/tavirconv/samples/${layout}_complete.txt
    check "installed $layout sample is the bundled one" cmp -s "$sample" "$samples/${layout}_complete.txt"
    mkdir -p "$work/installed-$layout" "$work/built-$layout"
    (cd "$work/installed-$layout" &&
        "$usr/bin/tavirconv-cli" --catalogue "$layout" --input "$sample" >out.txt 2>err.txt)
    check "installed CLI converts the $layout sample" test $? -eq 0
    (cd "$work/built-$layout" &&
        "$built_cli" --catalogue "$layout" --input "$sample" >out.txt 2>err.txt)
    db=${layout}_tavr.dat
    check "$layout database has stars" test "$(size_of "$work/installed-$layout/$db")" -gt 111
    check "$layout database is the build's, byte for byte" \
        cmp "$work/installed-$layout/$db" "$work/built-$layout/$db"
    check "$layout diagnostics are the build's" \
        cmp -s "$work/installed-$layout/out.txt" "$work/built-$layout/out.txt"
    check "$layout progress is the build's" \
        cmp -s "$work/installed-$layout/err.txt" "$work/built-$layout/err.txt"
done

# The preview's drawing library, found from where the program is installed:
# a library file, not a program.
if [ -n "$canvas_module" ]; then
    check "the Cairo canvas is not executable" test ! -x "$usr/$canvas_module"
    (cd "$work/installed-sao" && "$usr/bin/tavirconv-cli" preview sao_tavr.dat -o sky.png 2>err.txt)
    check "installed CLI previews its database" test $? -eq 0
    check "the preview is a PNG picture" \
        test "$(head -c 8 "$work/installed-sao/sky.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
fi

# The licence as Debian reads it: the machine-readable copyright format,
# every file under the MIT (Expat) licence, with its full terms.
copyright=$usr/share/doc/tavirconv/copyright
check "the copyright file is machine-readable" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "every file is under the MIT (Expat) licence" \
    bash -c "grep -A2 -x 'Files: \*' '$copyright' | grep -qx 'License: Expat'"
check "with the licence's terms" grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$copyright"

# The metadata of the desktop: valid, with this version and one id.
if [ "$window" = ON ]; then
    desktop=$usr/share/applications/$app_id.desktop
    metainfo=$usr/share/metainfo/$app_id.metainfo.xml
    check "desktop-file-validate" desktop-file-validate "$desktop"
    check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
    check "the menu entry's icon is the installed icon" grep -qx "Icon=$app_id" "$desktop"
    check "the menu entry is in Science;Astronomy" grep -qx "Categories=Science;Astronomy;" "$desktop"
    check "the metadata launches the menu entry" \
        grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
    check "the metadata's id is the application id" grep -q "<id>$app_id</id>" "$metainfo"
    check "the metadata's release is this version" grep -q "<release version=\"$version\"" "$metainfo"
    check "the metadata names the MIT licence" grep -q "<project_license>MIT</project_license>" "$metainfo"
    check "and no screenshot at an address" bash -c "! grep -q '<screenshot' '$metainfo'"
    check "the icon is an SVG picture" grep -q '<svg ' "$usr/share/icons/hicolor/scalable/apps/$app_id.svg"

    same_text "tavirconv --version" "tavirconv $version" "$("$usr/bin/tavirconv" --version)"

    # Where the window started last works, once it is there (within 10 s).
    folder_of_window() {  # folder_of_window EXPECTED
        local cwd
        for _ in $(seq 100); do
            cwd=$(readlink "/proc/$window_pid/cwd" 2>/dev/null)
            [ "$cwd" = "$1" ] && break
            kill -0 "$window_pid" 2>/dev/null || break
            sleep 0.1
        done
        echo "$cwd"
    }

    # A start from the menu: the entry's own command, run from the root
    # folder as a session may, must work in the home folder, never in the
    # root folder or the installation.
    exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$desktop")
    read -r -a menu_command <<<"$exec_line"
    same_text "the menu entry runs the installed window" tavirconv "${menu_command[0]}"
    mkdir -p "$work/home"
    env -C / HOME="$work/home" PATH="$usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
        "${menu_command[@]}" >"$work/window.out" 2>"$work/window.err" &
    window_pid=$!
    same_text "a menu start works in the home folder" "$work/home" "$(folder_of_window "$work/home")"
    # Still running a moment later: the window is up, not ended by a fault.
    sleep 1
    if kill -0 "$window_pid" 2>/dev/null; then
        check "the installed window keeps running" true
        kill "$window_pid"
    else
        cat "$work/window.err" >&2
        check "the installed window keeps running" false
    fi
    wait "$window_pid" 2>/dev/null
    window_pid=

    # The entry's other action asks for the folder first. In a real X
    # server of its own, the folder is typed into the dialog as a user
    # would; then the dialog is cancelled, which cancels the start.
    exec_line=$(sed -n '/^\[Desktop Action choose-folder\]/,/^\[/s/^Exec=//p' "$desktop")
    read -r -a choose_command <<<"$exec_line"
    same_text "the chosen-folder action runs the installed window" tavirconv "${choose_command[0]}"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    export DISPLAY=:$(cat "$work/display")
    start_choosing() {  # starts the action; sets window_pid and dialog, its window
        env -C / -u QT_QPA_PLATFORM HOME="$work/home" PATH="$usr/bin:$PATH" \
            "${choose_command[@]}" >/dev/null 2>>"$work/window.err" &
        window_pid=$!
        dialog=
        for _ in $(seq 100); do
            dialog=$(xdotool search --name '^Folder for the star database$' 2>/dev/null | head -n 1)
            [ -n "$dialog" ] && break
            sleep 0.1
        done
        [ -n "$dialog" ] && xdotool windowfocus --sync "$dialog"
    }
    mkdir -p "$work/home/chosen stars"
    start_choosing
    check "the chosen-folder action shows a folder dialog" test -n "$dialog"
    xdotool type --delay 10 "$work/home/chosen stars"
    xdotool key Return
    same_text "the window works in the folder chosen" "$work/home/chosen stars" \
        "$(folder_of_window "$work/home/chosen stars")"
    check "the window opens once the folder is chosen" \
        bash -c "for _ in \$(seq 100); do xdotool search --name '^Form1\$' >/dev/null && exit 0; sleep 0.1; done; exit 1"
    kill "$window_pid"
    wait "$window_pid" 2>/dev/null

    start_choosing
    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$window_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$window_pid" 2>/dev/null
    wait "$window_pid"
    same_text "cancelling the folder dialog ends the start with status 0" 0 "$?"
    window_pid=
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
fi

# The manual pages: rendered without a warning, with this version, and
# naming every command and option that the program's own --help names.
if [ "$man" = ON ]; then
    pages=(tavirconv-cli)
    [ "$window" = ON ] && pages+=(tavirconv)
    for page in "${pages[@]}"; do
        file=$usr/share/man/man1/$page.1.gz
        # Wide enough that no option is broken across lines.
        LC_ALL=C MANWIDTH=400 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.warnings"
        check "man -l $page renders" test $? -eq 0
        cat "$work/$page.warnings" >&2
        check "man -l $page gives no warning" test ! -s "$work/$page.warnings"
        check "$page page carries version $version" grep -q "tavirconv $version" "$work/$page.txt"
        # The commands that --help lists, each with a --help of its own.
        help=$("$usr/bin/$page" --help)
        commands=$(sed -n '/^[Ss]ubcommands:$/,/^$/p' <<<"$help" | awk 'NR > 1 && NF { print $1 }')
        for command in $commands; do
            check "$page page documents the command $command" grep -qw -- "$command" "$work/$page.txt"
            help+=$'\n'$("$usr/bin/$page" "$command" --help)
        done
        for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
            check "$page page documents $option" grep -qF -- "$option" "$work/$page.txt"
        done
    done
fi

finish
