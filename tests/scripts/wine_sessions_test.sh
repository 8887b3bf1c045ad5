#!/usr/bin/env bash
# Wine sessions started side by side each get a display of their own, served by their own live
# Xvfb: two test runs at once must never share a clipboard, a focus or windows. Three sessions
# start at once; each writes down its display and its server's pid, checks that its display
# answers, and holds it until all three have started.
cd "$(dirname "$0")/../.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in 1 2 3; do
    (
        source scripts/lib/wine-session.sh
        trap zub_wine_stop EXIT
        zub_wine_start >/dev/null || exit 1
        echo "$DISPLAY $ZUB_XVFB_PID" >"$dir/session$i"
        # A program of this session's Wine on this session's display.
        zub_wine cmd /c exit 7 </dev/null >/dev/null 2>&1
        echo $? >"$dir/program$i"
        for _ in $(seq 600); do [ "$(ls "$dir" | grep -c '^session')" = 3 ] && break; sleep 0.1; done
        # Every server still up once all have started, each answering on its own display.
        for f in "$dir"/session*; do
            read -r display pid <"$f"
            kill -0 "$pid" 2>/dev/null || echo "$f: its Xvfb $pid has ended" >>"$dir/problems"
            xdpyinfo -display "$display" >/dev/null 2>&1 || echo "$f: $display does not answer" >>"$dir/problems"
        done
        sleep 1  # the others check too before this server goes
    ) &
done
wait
status=0
for i in 1 2 3; do
    [ -s "$dir/session$i" ] || { echo "FAILED: session $i did not start"; status=1; }
    [ "$(cat "$dir/program$i" 2>/dev/null)" = 7 ] || { echo "FAILED: session $i ran no program"; status=1; }
done
displays=$(cut -d' ' -f1 "$dir"/session* 2>/dev/null | sort)
if [ "$(uniq <<<"$displays" | wc -l)" != 3 ]; then
    echo "FAILED: three sessions at once took the displays" $displays
    status=1
fi
[ -s "$dir/problems" ] && { echo "FAILED:"; cat "$dir/problems"; status=1; }
((status == 0)) && echo "three sessions at once: displays" $displays "each its own Xvfb"
exit $status
