# Debian packages the build and the tests need; sourced by run.sh and test.sh.

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
                nlohmann-json3-dev libpng-dev libdbusmenu-glib-dev libbrotli-dev)
RUN_PACKAGES=(python3)
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb openbox xdotool x11-utils dbus dbus-x11 python3 imagemagick
               clang libclang-rt-14-dev nodejs pulseaudio pulseaudio-utils
               dpkg-dev binutils lintian desktop-file-utils appstream openssl iproute2)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 python3-pefile
                  icoutils nsis)

# Installs whichever of the given packages are missing.
ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
