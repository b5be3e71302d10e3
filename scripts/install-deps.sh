#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk fonts-dejavu-core fonts-arphic-uming qt6-translations-l10n
  xvfb xauth x11-utils xdotool imagemagick
  libreoffice-writer-nogui libreoffice-dev
  cups cups-bsd printer-driver-cups-pdf poppler-utils
  catdoc antiword hyperfine xdg-utils
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 wine locales
  libz-mingw-w64-dev tcl nsis
  librsvg2-bin ccache procps stress-ng bindfs
  lintian desktop-file-utils appstream dpkg-dev
  libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev postgresql libxlsxwriter-dev unzip
  python3-uno libreoffice-script-provider-python
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Windows tests run rcpdump.exe under Wine in a Chinese locale (code page 936).
if ! locale -a | grep -qx 'zh_CN.utf8'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
