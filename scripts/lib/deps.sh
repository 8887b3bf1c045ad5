# Installs what the scripts need, when missing, by named group: each script asks for the
# groups it uses (zub_install build x64 wine). Sourced by the scripts.

# Debian's packages, by what needs them.
declare -gA ZUB_DEPS=(
    # Configuring and building any preset (cmake only recommends make).
    [build]="cmake make"
    # The two Windows targets.
    [x64]="g++-mingw-w64-x86-64"
    [i686]="g++-mingw-w64-i686 binutils-mingw-w64-i686"
    # Every preset with tests: GoogleTest (the cross builds compile its sources), and Debian's
    # Python with pefile for the checks of the 32-bit exe.
    [tests]="libgtest-dev python3 python3-pefile"
    # The native compiler: the host preset.
    [host]="g++"
    # A private Wine session: Wine, a display, a Japanese font and the ja_JP locale.
    [wine]="wine wine64 xvfb x11-utils locales fonts-ipafont-gothic fonts-wine"
    # Screenshots: import and convert.
    [pictures]="imagemagick"
    [fuzz]="clang libclang-rt-14-dev"
    [bench]="g++ libbenchmark-dev time"
    # The release: its time from git, its archive checked by Debian's Python with pefile.
    [release]="git python3 python3-pefile"
    # The emulated machine and the making of its disk.
    [guest]="qemu-system-x86 debootstrap e2fsprogs"
)

# Installs the named Debian packages that are not installed yet.
zub_install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "== installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# Makes the locales the Wine sessions run in, where glibc does not know them yet.
zub_make_locales() {
    local locale
    for locale in ja_JP en_US; do
        locale -a 2>/dev/null | grep -qi "^$locale\.utf-\?8\$" && continue
        echo "== generating the $locale.UTF-8 locale"
        localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
    done
}

# Installs the packages of the named groups of ZUB_DEPS.
zub_install() {
    local group packages=() more
    for group in "$@"; do
        [ -n "${ZUB_DEPS[$group]:-}" ] || { echo "zub_install: no package group named $group" >&2; return 1; }
        read -r -a more <<<"${ZUB_DEPS[$group]}"
        packages+=("${more[@]}")
    done
    zub_install_packages "${packages[@]}"
    # Wine takes the ANSI code page from the Unix locale, which glibc must know: Japanese (932)
    # for every test, and en_US (1252) for the tests of a Western system.
    if [[ " $* " == *" wine "* ]]; then zub_make_locales; fi
}

# Debian's interpreter, which sees Debian's python3-* packages whatever else is on the PATH.
ZUB_PYTHON3=/usr/bin/python3

# The release's times: SOURCE_DATE_EPOCH when the caller set it, else the last commit's time.
zub_release_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
            echo "not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
            return 1
        }
    fi
    export SOURCE_DATE_EPOCH
}
