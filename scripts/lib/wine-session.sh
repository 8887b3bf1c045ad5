# A private Wine for one run: its own prefix, its own X display and a wineserver that
# stays up between programs. Sourced by the scripts; ends only what it started. wine64 by
# default; the emulated machine sets WINEARCH=win32 for a 32-bit prefix, and
# ZUB_WINE_TEMPLATE to a booted prefix to start from.

# Wine's loaders, by path rather than through Debian's `wine`, which picks one by what is
# installed. This machine's kernel runs no 32-bit code, so its programs run under wine64;
# the emulated machine's run under the 32-bit loader.
ZUB_WINE64=/usr/lib/wine/wine64
ZUB_WINE32=/usr/lib/wine/wine

# The loader of the session's prefix.
zub_wine() {
    if [ "${WINEARCH:-}" = win32 ]; then "$ZUB_WINE32" "$@"; else "$ZUB_WINE64" "$@"; fi
}

zub_wine_start() {
    ZUB_WINE_DIR=$(mktemp -d /tmp/zubw-wine.XXXXXX)
    # No debugger: a program that crashes ends at once, rather than waiting in winedbg.
    export WINEPREFIX="$ZUB_WINE_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    # Xvfb takes the first free display number itself, atomically, and writes it down once it
    # listens: two sessions started at once can never pick the same one and share a server.
    # ZUB_XVFB_ARGS: more for Xvfb, such as -fbdir DIR to keep the screen in a file.
    local number_file="$ZUB_WINE_DIR/display" n=
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp ${ZUB_XVFB_ARGS:-} 3>"$number_file" >/dev/null 2>&1 &
    ZUB_XVFB_PID=$!
    for _ in $(seq 600); do
        n=$(head -n 1 "$number_file" 2>/dev/null)
        [ -n "$n" ] && break
        kill -0 "$ZUB_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$n" ] || ! kill -0 "$ZUB_XVFB_PID" 2>/dev/null; then
        echo "zub_wine_start: Xvfb (pid $ZUB_XVFB_PID) gave no display in 60 s" >&2
        return 1
    fi
    export DISPLAY=":$n"
    xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || { echo "zub_wine_start: display $DISPLAY does not answer" >&2; return 1; }
    [ -n "${ZUB_WINE_TEMPLATE:-}" ] && cp -a "$ZUB_WINE_TEMPLATE" "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    wineserver -p
    # Caption buttons are drawn with Marlett, which this Wine does not find in its own folder.
    [ -f /usr/share/wine/fonts/marlett.ttf ] && cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine has no font named as the program's; the IPA Gothic family stands in for them.
    local key='HKCU\Software\Wine\Fonts\Replacements'
    zub_wine reg add "$key" /v "ＭＳ ゴシック" /d "IPAGothic" /f >/dev/null 2>&1
    zub_wine reg add "$key" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null 2>&1
    zub_wine reg add "$key" /v "MS Shell Dlg" /d "IPAPGothic" /f >/dev/null 2>&1
    # No window manager runs here: without this Wine waits two seconds for one whenever a
    # window is hidden or destroyed.
    zub_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    echo "== Wine prefix $WINEPREFIX on display $DISPLAY"
}

# Waits until a window of that title is on the session's display, while the process of that
# pid (when given) runs; one line and a failure after 60 s or when it ended.
zub_wait_window() {  # title [pid]
    for _ in $(seq 600); do
        xwininfo -display "$DISPLAY" -root -tree 2>/dev/null | grep -qF "\"$1\"" && return 0
        if [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null; then
            echo "no window \"$1\" on display $DISPLAY: its program (pid $2) ended" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "no window \"$1\" on display $DISPLAY after 60 s" >&2
    return 1
}

# Runs a program that must see only the fonts of one fontconfig file (such as a system without
# Japanese fonts): Wine records the fonts it finds in the prefix when the prefix is made, so the
# program gets a prefix of its own, made with that configuration, on the session's display;
# its wineserver and folder go when it ends. Its exit code.
zub_wine_with_fonts() {  # fonts.conf program [args...]
    local conf=$1 dir status
    shift
    dir=$(mktemp -d /tmp/zubw-fonts.XXXXXX)
    (
        export WINEPREFIX="$dir/prefix" FONTCONFIG_FILE="$conf"
        zub_wine wineboot -i >/dev/null 2>&1
        wineserver -w
        zub_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        zub_wine "$@"
        status=$?
        wineserver -k 2>/dev/null
        exit $status
    )
    status=$?
    rm -rf "$dir"
    return $status
}

zub_wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    [ -n "${ZUB_XVFB_PID:-}" ] && kill "$ZUB_XVFB_PID" 2>/dev/null && wait "$ZUB_XVFB_PID" 2>/dev/null
    [ -n "${ZUB_WINE_DIR:-}" ] && rm -rf "$ZUB_WINE_DIR"
    ZUB_XVFB_PID= ZUB_WINE_DIR=
}
