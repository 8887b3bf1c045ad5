# A private Wine for one run: its own prefix, its own X display and a wineserver that
# stays up between programs. Sourced by the scripts; ends only what it started. wine64 by
# default; the emulated machine sets WINEARCH=win32 and ZUB_WINE=wine for a 32-bit prefix,
# and ZUB_WINE_TEMPLATE to a booted prefix to start from.
zub_wine_start() {
    ZUB_WINE_DIR=$(mktemp -d /tmp/zubw-wine.XXXXXX)
    # No debugger: a program that crashes ends at once, rather than waiting in winedbg.
    export WINEPREFIX="$ZUB_WINE_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    local n=90 wine=${ZUB_WINE:-/usr/lib/wine/wine64}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    # ZUB_XVFB_ARGS: more for Xvfb, such as -fbdir DIR to keep the screen in a file.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp ${ZUB_XVFB_ARGS:-} >/dev/null 2>&1 &
    ZUB_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 600); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    [ -n "${ZUB_WINE_TEMPLATE:-}" ] && cp -a "$ZUB_WINE_TEMPLATE" "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    wineserver -p
    # Caption buttons are drawn with Marlett, which this Wine does not find in its own folder.
    [ -f /usr/share/wine/fonts/marlett.ttf ] && cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine has no font named as the program's; the IPA Gothic family stands in for them.
    local key='HKCU\Software\Wine\Fonts\Replacements'
    "$wine" reg add "$key" /v "ＭＳ ゴシック" /d "IPAGothic" /f >/dev/null 2>&1
    "$wine" reg add "$key" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null 2>&1
    "$wine" reg add "$key" /v "MS Shell Dlg" /d "IPAPGothic" /f >/dev/null 2>&1
    # No window manager runs here: without this Wine waits two seconds for one whenever a
    # window is hidden or destroyed.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    echo "== Wine prefix $WINEPREFIX on display $DISPLAY"
}

zub_wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    [ -n "${ZUB_XVFB_PID:-}" ] && kill "$ZUB_XVFB_PID" 2>/dev/null && wait "$ZUB_XVFB_PID" 2>/dev/null
    [ -n "${ZUB_WINE_DIR:-}" ] && rm -rf "$ZUB_WINE_DIR"
    ZUB_XVFB_PID= ZUB_WINE_DIR=
}
