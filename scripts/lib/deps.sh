# Installs what the build and Wine need, when missing. Sourced by the scripts.

# Installs the named Debian packages that are not installed yet.
zub_install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "== installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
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

# What scripts/package needs: the 32-bit build (its configuration takes GoogleTest's
# sources) and the exe's checks.
zub_install_release_deps() {
    zub_install_packages cmake git g++-mingw-w64-i686 binutils-mingw-w64-i686 libgtest-dev python3 python3-pefile
}

zub_install_deps() {
    zub_install_packages cmake g++ libgtest-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb \
        locales fonts-ipafont-gothic fonts-wine x11-utils imagemagick binutils-mingw-w64-i686 python3 python3-pefile \
        clang libclang-rt-14-dev qemu-system-x86 debootstrap
    # Wine takes the ANSI code page (932) from the Unix locale, which glibc must know.
    if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
        echo "== generating the ja_JP.UTF-8 locale"
        localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
}
