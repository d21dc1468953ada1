#!/usr/bin/env bash
# Builds the service's libraries for Windows, once: usage tools/windows-libs.sh DIR.
#
# SQLite (with FTS5), GNU libmicrohttpd, utf8proc, Snowball's libstemmer and Hunspell come from
# Debian's own source packages, of exactly the versions the native build links (those of
# libsqlite3-dev, libmicrohttpd-dev, libutf8proc-dev, libstemmer-dev and libhunspell-dev),
# fetched with
# apt-get from the machine's own Debian archives but through a private apt state under DIR/apt:
# the machine's apt configuration and package lists are left as they are. Debian's patches are
# applied (dpkg-source), then each library is cross-built with mingw-w64 as a static library
# into DIR/prefix. The downloaded sources are kept in DIR/sources; a finished build leaves
# DIR/prefix/.ready with the versions (and this script's hash) it was built from, and later
# runs stop there.
set -euo pipefail

dir=$(mkdir -p "${1:?usage: $0 DIR}" && cd "$1" && pwd)
host=x86_64-w64-mingw32
prefix="$dir/prefix"
jobs=${JOBS:-6}

source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
sqlite=$(source_of libsqlite3-dev)
mhd=$(source_of libmicrohttpd-dev)
utf8proc=$(source_of libutf8proc-dev)
snowball=$(source_of libstemmer-dev)
hunspell=$(source_of libhunspell-dev)
# The versions and this script itself: a change of either builds them again.
wanted="$sqlite $mhd $utf8proc $snowball $hunspell $(sha256sum <"$0" | cut -c1-16)"
if [ -f "$prefix/.ready" ] && [ "$(cat "$prefix/.ready")" = "$wanted" ]; then
    exit 0
fi
log="$dir/build.log"
: >"$log"
fail() {
    echo "windows-libs: $1 (log: $log)" >&2
    tail -n 30 "$log" >&2
    exit 1
}
echo "windows-libs: building $wanted for Windows (once)" >&2

# A private apt: the machine's Debian sources as source archives, lists and caches of our own.
apt="$dir/apt"
mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$apt/parts/$(basename "$file")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
else
    : >"$apt/sources.list"
fi
apt_private() {
    apt-get -q -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts" \
        -o Dir::State="$apt" -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" \
        -o Dir::State::status=/var/lib/dpkg/status -o APT::Sandbox::User=root "$@"
}

sources="$dir/sources"
mkdir -p "$sources"
fetch() { # SOURCE=VERSION: downloads the source package unless its .dsc is here already
    local name=${1%%=*} version=${1#*=}
    local dsc="$sources/${name}_${version#*:}.dsc"
    [ -f "$dsc" ] && return 0
    # Once a run: an update that reached no archive (apt only warns then) must not count for
    # the next run.
    if [ -z "${apt_updated:-}" ]; then
        apt_private update >>"$log" 2>&1 || fail "apt-get update of the source lists failed"
        compgen -G "$apt/lists/*Sources*" >/dev/null ||
            fail "apt-get update reached no source archive (is the package registry reachable?)"
        apt_updated=1
    fi
    (cd "$sources" && apt_private source --download-only "$1") >>"$log" 2>&1 ||
        fail "could not fetch the source package $1"
}
unpack() { # SOURCE=VERSION -> prints the unpacked tree (Debian's patches applied)
    local name=${1%%=*} version=${1#*=}
    local tree="$dir/src/$name"
    rm -rf "$tree"
    mkdir -p "$dir/src"
    dpkg-source --no-check -x "$sources/${name}_${version#*:}.dsc" "$tree" >>"$log" 2>&1 ||
        fail "could not unpack $1"
    echo "$tree"
}
fetch "$sqlite"
fetch "$mhd"
fetch "$utf8proc"
fetch "$snowball"
fetch "$hunspell"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

# SQLite: its amalgamation is made from the source tree with the native tools (tclsh among
# them), then compiled with the options the service relies on.
tree=$(unpack "$sqlite")
mkdir -p "$tree/native"
(cd "$tree/native" && ../configure --disable-tcl >>"$log" 2>&1 && make -j"$jobs" sqlite3.c >>"$log" 2>&1) ||
    fail "could not make SQLite's amalgamation"
# No memory statistics: they take one mutex of the whole process around every allocation,
# which the server's threads would all wait on.
sqlite_flags=(-O2 -DSQLITE_ENABLE_FTS5 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION
    -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_WIN32_MALLOC -DSQLITE_DEFAULT_MEMSTATUS=0)
# Its one large file compiles meanwhile the other libraries are built (waited for at the end).
sqlite_object="$tree/native/sqlite3.o"
"$host-gcc-posix" "${sqlite_flags[@]}" -c "$tree/native/sqlite3.c" -o "$sqlite_object" \
    >"$dir/sqlite-compile.log" 2>&1 &
sqlite_compile=$!
cp "$tree/native/sqlite3.h" "$tree/native/sqlite3ext.h" "$prefix/include/"
# spellfix1 is no part of the amalgamation: its one C file, which the service compiles into both
# builds (natively against the system's SQLite, of the same version).
mkdir -p "$prefix/src"
cp "$tree/ext/misc/spellfix.c" "$prefix/src/"

# libmicrohttpd: HTTP only (no TLS), no documentation or examples; on Windows its configure
# picks Windows threads by itself (it checks for them only with --with-threads=auto).
tree=$(unpack "$mhd")
mkdir -p "$tree/windows"
(cd "$tree/windows" &&
    ../configure --host="$host" CC="$host-gcc-posix" --prefix="$prefix" --enable-static \
        --disable-shared --disable-https --disable-doc --disable-examples --disable-curl \
        --with-threads=auto --disable-nls >>"$log" 2>&1 &&
    make -j"$jobs" -C src/microhttpd >>"$log" 2>&1 &&
    make -C src/microhttpd install >>"$log" 2>&1 &&
    make -C src/include install >>"$log" 2>&1) || fail "could not build libmicrohttpd for Windows"
rm -f "$prefix"/lib/*.la

# utf8proc: one C file (its Unicode tables included), as a static library.
tree=$(unpack "$utf8proc")
"$host-gcc-posix" -O2 -DUTF8PROC_STATIC -c "$tree/utf8proc.c" -o "$tree/utf8proc.o" >>"$log" 2>&1 ||
    fail "could not compile utf8proc for Windows"
"$host-ar" rcsD "$prefix/lib/libutf8proc.a" "$tree/utf8proc.o"
cp "$tree/utf8proc.h" "$prefix/include/"

# Snowball's libstemmer: its C sources are generated from the algorithms by the Snowball
# compiler, which is built and run natively first; then only the library's objects are made
# again with mingw-w64 (the compiler's own objects stay native, so make does not rebuild it).
tree=$(unpack "$snowball")
(cd "$tree" && make -j"$jobs" libstemmer.a >>"$log" 2>&1 &&
    rm -f libstemmer.a libstemmer/*.o runtime/*.o src_c/*.o &&
    make -j"$jobs" CC="$host-gcc-posix" AR="$host-ar" libstemmer.a >>"$log" 2>&1) ||
    fail "could not build Snowball's libstemmer for Windows"
cp "$tree/libstemmer.a" "$prefix/lib/"
cp "$tree/include/libstemmer.h" "$prefix/include/"

# Hunspell: its library's sources alone, compiled as a static library (HUNSPELL_STATIC: no DLL
# exports); the headers go where the native package puts them, include/hunspell.
tree=$(unpack "$hunspell")
# shellcheck disable=SC2016 # $0 and $1 are the inner shell's
printf '%s\n' "$tree"/src/hunspell/*.cxx |
    xargs -P "$jobs" -I{} sh -c '"$0" -O2 -DHUNSPELL_STATIC -DBUILDING_LIBHUNSPELL -c "$1" -o "${1%.cxx}.o"' \
        "$host-g++-posix" {} >>"$log" 2>&1 ||
    fail "could not compile Hunspell for Windows"
"$host-ar" rcsD "$prefix/lib/libhunspell.a" "$tree"/src/hunspell/*.o
mkdir -p "$prefix/include/hunspell"
(cd "$tree/src/hunspell" && cp hunspell.hxx hunspell.h hunvisapi.h w_char.hxx atypes.hxx "$prefix/include/hunspell/")

if ! wait "$sqlite_compile"; then
    cat "$dir/sqlite-compile.log" >>"$log"
    fail "could not compile SQLite for Windows"
fi
cat "$dir/sqlite-compile.log" >>"$log"
"$host-ar" rcsD "$prefix/lib/libsqlite3.a" "$sqlite_object"

rm -rf "$dir/src" "$dir/sqlite-compile.log"
echo "$wanted" >"$prefix/.ready"
echo "windows-libs: done ($prefix)" >&2
