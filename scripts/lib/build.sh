# Building a preset of CMakePresets.json, and checking what a step left behind. Sourced by
# the scripts.

# Every build runs this many jobs; ZUB_JOBS sets another number.
ZUB_JOBS=${ZUB_JOBS:-$(nproc)}

# Configures a preset and builds it: its default target, or the targets named.
zub_build() {  # preset [target...]
    local preset=$1 target
    shift
    echo "== build $preset${*:+: $*}"
    # Each step's failure is the function's, whether or not its caller stops on errors.
    cmake --preset "$preset" >/dev/null || return
    if (($# == 0)); then
        cmake --build --preset "$preset" -j "$ZUB_JOBS" || return
    fi
    # One target at a time: make builds goals given together in parallel, and they race.
    for target in "$@"; do
        cmake --build --preset "$preset" -j "$ZUB_JOBS" --target "$target" || return
    done
}

# Ends the script with one line when a step did not leave the file it should have.
zub_require() {  # file what-it-is
    [ -s "$1" ] || { echo "${0##*/}: no $2: $1 is missing or empty" >&2; exit 1; }
}
