#!/usr/bin/env bash
# zub_build fails with the build when its caller does not stop on errors: a caller that goes on
# must not take the last good binary for a new one. cmake is stood in for by a script that fails
# the step named in FAIL_STEP.
cd "$(dirname "$0")/../.."
source scripts/lib/build.sh
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/cmake" <<'FAKE'
#!/usr/bin/env bash
case " $* " in
*" --build "*" --target "*) step=target ;;
*" --build "*) step=build ;;
*) step=configure ;;
esac
[ "$step" = "${FAIL_STEP:-}" ] && exit 3
exit 0
FAKE
chmod +x "$fake/cmake"
export PATH="$fake:$PATH"

failures=0
expect() {  # status fail-step args...
    local want=$1 step=$2 status=0
    shift 2
    FAIL_STEP=$step zub_build "$@" >/dev/null || status=$?
    if ((status != want)); then
        echo "FAILED: zub_build $* with the $step step failing returned $status, not $want"
        failures=$((failures + 1))
    fi
}
expect 3 configure host
expect 3 build host
expect 3 target host ZUBW other
expect 0 none host
expect 0 none host ZUBW other
((failures == 0)) && echo "zub_build: every failed step fails the build"
exit $((failures > 0))
