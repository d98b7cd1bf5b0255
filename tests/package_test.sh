#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: builds the Debian package in BUILD_DIR, unpacks it into a
# temporary folder, checks what it holds and that the unpacked program starts.
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR VERSION}
version=${2:?usage: package_test.sh BUILD_DIR VERSION}
arch=$(dpkg --print-architecture)
deb="$build/duvo_${version}_${arch}.deb"
icon_sizes=(16 22 24 32 48 64 128 256 512)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -f "$deb"
cmake --build "$build" --target package
[[ -f "$deb" ]] || { echo "FAIL: no package at $deb" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"

# Every file the package ships, and nothing else.
expected=(
    usr/bin/duvo
    usr/share/applications/org.duvo.Duvo.desktop
    usr/share/doc/duvo/changelog.gz
    usr/share/doc/duvo/copyright
    usr/share/icons/hicolor/scalable/apps/duvo.svg
    usr/share/man/man1/duvo.1.gz
    usr/share/metainfo/org.duvo.Duvo.metainfo.xml
)
for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/duvo.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
    || fail "the package's files differ from the expected list (< expected, > shipped)"
[[ -x "$root/usr/bin/duvo" ]] || fail "usr/bin/duvo is not executable"

# A PNG's width and height stand big-endian at bytes 16 to 23.
for size in "${icon_sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/duvo.png"
    [[ -f "$png" ]] || continue
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [[ "$width $height" == "$size $size" ]] || fail "the ${size}x${size} icon is ${width}x${height}"
done

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == duvo ]] || fail "Package is $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version is $(field Version)"
[[ "$(field Recommends)" == "python3, git, fonts-symbola" ]] ||
    fail "Recommends is $(field Recommends)"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    [[ "$(field Depends)" == *"$library "* ]] || fail "Depends lacks $library: $(field Depends)"
done
changelog_version=$(zcat "$root/usr/share/doc/duvo/changelog.gz" | sed -n '1s/^duvo (\([^)]*\)).*/\1/p')
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's last entry is ${changelog_version:-missing}, the package $version"
zcat "$root/usr/share/man/man1/duvo.1.gz" | grep -q '^\.TH DUVO 1 ' || fail "duvo.1 has no title line"

# The unpacked program: --version with no display at all, --help offscreen.
program="$root/usr/bin/duvo"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" "$program" --version) ||
    fail "duvo --version failed"
[[ "$out" =~ ^Duvo\ ${version//./\\.}( \(.+\))?$ ]] || fail "duvo --version printed: $out"
out=$(QT_QPA_PLATFORM=offscreen HOME="$work" "$program" --help) || fail "duvo --help failed"
[[ "$out" == *"Usage: $program [options] [PATH...]"* && "$out" == *"--version"* ]] ||
    fail "duvo --help printed: $out"

# The desktop's own validators, where they are installed.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/org.duvo.Duvo.desktop" ||
        fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.duvo.Duvo.metainfo.xml" ||
        fail "appstreamcli validate"
fi
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" || fail "lintian reports errors"
fi

if ((failures > 0)); then
    echo "$failures check(s) of the package failed" >&2
    exit 1
fi
echo "package $deb: all checks passed"
