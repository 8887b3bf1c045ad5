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

zub_install_deps() {
    zub_install_packages cmake g++ libgtest-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb \
        locales fonts-ipafont-gothic fonts-wine x11-utils imagemagick binutils-mingw-w64-i686 python3 clang libclang-rt-14-dev \
        qemu-system-x86 debootstrap
    # Wine takes the ANSI code page (932) from the Unix locale, which glibc must know.
    if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
        echo "== generating the ja_JP.UTF-8 locale"
        localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
}
