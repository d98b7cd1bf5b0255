#!/usr/bin/env bash
# Installs what building and testing Duvo needs, when it is missing.
# Debian and Ubuntu: apt-get (as root, or through sudo). Elsewhere: a message naming what to install.
set -euo pipefail

DEBIAN_PACKAGES=(
    g++ make cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev libvterm-dev
    python3 git bash fonts-dejavu-core fonts-symbola
    python3-pyflakes
    # The Debian package and its checks (make package, make package-test).
    dpkg-dev file gzip lintian desktop-file-utils appstream
    # The format check and the fuzz targets (clang's libFuzzer and sanitizer runtimes).
    clang clang-format libclang-rt-dev
)

missing_commands() {
    local missing=()
    for cmd in g++ cmake ninja python3 git bash; do
        command -v "$cmd" >/dev/null 2>&1 || missing+=("$cmd")
    done
    echo "${missing[@]:-}"
}

if command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
    missing=()
    for pkg in "${DEBIAN_PACKAGES[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
    done
    [[ ${#missing[@]} -eq 0 ]] && exit 0
    echo "Installing build packages: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "Please install as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    exit 0
fi

# Not a Debian system: we cannot know the package names, so say what is needed.
missing=$(missing_commands)
if [[ -n "$missing" ]]; then
    cat >&2 <<MSG
Duvo needs a C++20 compiler, CMake (3.21 or newer), Ninja, the Qt 6 development files
(Core, Gui, Widgets, Test), libvterm, Python 3, git and bash. Missing here: $missing
Install them with your system's package manager, for example:
  Fedora:  sudo dnf install gcc-c++ cmake ninja-build qt6-qtbase-devel libvterm-devel python3 git
  Arch:    sudo pacman -S base-devel cmake ninja qt6-base libvterm python git
  macOS:   brew install cmake ninja qt libvterm pkg-config python git
MSG
    exit 1
fi
exit 0
