# Debian packages the build, the client, the tests and the benchmarks need; sourced by run.sh
# and test.sh. scripts/check_commands.py checks that every program the scripts call comes from
# one of these lists (or from Debian's base system).

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
                nlohmann-json3-dev libpng-dev libdbusmenu-glib-dev libbrotli-dev)
# The client's texts are Chinese: without a CJK font they show as empty boxes.
RUN_PACKAGES=(python3 fonts-wqy-microhei)
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb openbox xdotool x11-utils x11-apps dbus dbus-x11
               python3 imagemagick clang libclang-rt-14-dev nodejs pulseaudio pulseaudio-utils
               iproute2 fonts-wqy-microhei openssl
               dpkg-dev binutils lintian desktop-file-utils appstream git clang-tidy-16
               node-typescript)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 python3-pefile
                  icoutils nsis)
# Only for bench/ (not installed by the two commands): curl, and a browser's app mode to compare.
BENCH_PACKAGES=(curl chromium)

# Installs whichever of the given packages are missing.
ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        if ((EUID != 0)); then
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}), or run this command as root." >&2
            return 1
        fi
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
