#!/usr/bin/env bash
# Builds the libraries the Windows programs link, for x86_64-w64-mingw32, each from Debian's own
# source package of the version this machine has: SQLite (one DLL shared by the archive and Qt's
# driver), libxlsxwriter (static, with Debian's mingw zlib) and Qt's base (Core, Gui, Widgets,
# PrintSupport, Sql, Test). Each goes into a folder of its own under /opt/velmora-mingw, named by
# its version and a digest of how it is built, so a later run on the machine reuses it; the links
# sqlite, libxlsxwriter and qt there name the folders the `windows` preset builds against.
# Run as root (it adds a deb-src source and installs into /opt).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# VELMORA_MINGW_ROOT puts them elsewhere, for the toolchain file as well (a cold build beside a
# warm one, say).
root=${VELMORA_MINGW_ROOT:-/opt/velmora-mingw}
triplet=x86_64-w64-mingw32
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
# The toolchain file leaves out what an earlier run built, so that it cannot stand in for what is
# being built.
export VELMORA_BUILDING_WINDOWS_LIBRARIES=1

source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

# The Debian sources, from the suites the binary packages come from.
enable_sources() {
  local list=/etc/apt/sources.list.d/velmora-deb-src.sources
  if [ ! -f "$list" ]; then
    cat >"$list" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update -qq
  fi
}

# Unpacks source package $1 at version $2 (Debian's patches applied) into $work and prints its
# folder.
unpack_source() {
  local package=$1 version=$2
  local into="$work/$package-$version"
  rm -rf "$into"
  mkdir -p "$into"
  (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1) ||
    (cd "$into" && apt-get source "$package=$version" >&2) || return 1
  local unpacked
  unpacked=$(find "$into" -mindepth 1 -maxdepth 1 -type d -print -quit)
  if [ -z "$unpacked" ]; then
    echo "build-windows-deps: apt-get source $package=$version unpacked nothing" >&2
    return 1
  fi
  echo "$unpacked"
}

# A digest of a build function and what it depends on: changing either gives a new folder.
digest_of() {
  printf '%s\n' "$@" | sha256sum | cut -c1-12
}

# Runs build function $1 into $root/$2 unless a run finished that folder, then points link $3 at
# it.
build_once() {
  local build=$1 name=$2 link=$3
  local prefix="$root/$name"
  if [ ! -f "$prefix/.complete" ]; then
    echo "build-windows-deps: building $name (once per machine)" >&2
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$build" "$prefix"
    touch "$prefix/.complete"
    rm -rf "${work:?}"/*
  fi
  ln -sfn "$name" "$root/$link"
}

# SQLite's amalgamation is generated with host tools, then compiled as one DLL.
build_sqlite() {
  local into=$1
  local src
  src=$(unpack_source sqlite3 "$sqlite_version")
  mkdir -p "$src/host-build"
  (cd "$src/host-build" && ../configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$into/bin" "$into/lib" "$into/include"
  "$triplet-gcc-posix" -O2 -shared \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY \
    -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_SECURE_DELETE \
    "$src/host-build/sqlite3.c" -o "$into/bin/libsqlite3-0.dll" \
    -Wl,--out-implib,"$into/lib/libsqlite3.dll.a" -static-libgcc
  cp "$src/host-build/sqlite3.h" "$src/host-build/sqlite3ext.h" "$into/include/"
  rm -rf "$src"
}

build_libxlsxwriter() {
  local into=$1
  local src
  src=$(unpack_source libxlsxwriter "$xlsxwriter_version")
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$into" -DBUILD_SHARED_LIBS=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$src/build" >/dev/null
  cmake --install "$src/build" >/dev/null
  rm -rf "$src"
}

# Only what the programs use: no network, D-Bus, OpenGL, XML or concurrency modules, no SQL
# driver but SQLite's (the shared DLL above), no examples or tests. Debian's tarball lacks Wacom's
# wintab header, hence no tablet events; without OpenGL the dynamic GL loader must go too.
build_qt() {
  local into=$1
  local src
  src=$(unpack_source qt6-base "$qt_version")
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$into" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
    -DFEATURE_system_sqlite=ON -DSQLite3_INCLUDE_DIR="$root/sqlite/include" \
    -DSQLite3_LIBRARY="$root/sqlite/lib/libsqlite3.dll.a" \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF >/dev/null
  cmake --build "$src/build"
  cmake --install "$src/build" >/dev/null
  rm -rf "$src"
}

mkdir -p "$root"
# One run at a time: a second (a test run started again while the first still builds in the
# background) waits here, then finds the first one's work done.
exec 9>"$root/.lock"
flock 9
work=$(mktemp -d /var/tmp/velmora-mingw-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
enable_sources
# What shapes every library's binaries besides its own build function.
compiler="$("$triplet-g++-posix" --version | head -n 1)
$(cat "$toolchain")"

sqlite_version=$(source_version libsqlite3-dev)
xlsxwriter_version=$(source_version libxlsxwriter-dev)
qt_version=$(source_version qt6-base-dev)

sqlite_name="sqlite-$sqlite_version-$(digest_of "$(declare -f build_sqlite)" "$compiler")"
build_once build_sqlite "$sqlite_name" sqlite
xlsxwriter_name="libxlsxwriter-$xlsxwriter_version-$(digest_of "$(declare -f build_libxlsxwriter)" \
  "$compiler" "$(source_version libz-mingw-w64-dev)")"
build_once build_libxlsxwriter "$xlsxwriter_name" libxlsxwriter
qt_name="qt-$qt_version-$(digest_of "$(declare -f build_qt)" "$sqlite_name" "$compiler" \
  "$(source_version libz-mingw-w64-dev)")"
build_once build_qt "$qt_name" qt
