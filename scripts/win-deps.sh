#!/usr/bin/env bash
# Builds the static Windows x86_64 libraries that character-app.exe links
# (dav1d, libsodium, libspng with zlib, a minimal LGPL FFmpeg, libcurl with
# Schannel) from pinned
# Debian source packages, so Debian's security patches come with them.
#
# The result lives outside the checkout, in a prefix named after a hash of this
# file: any change to the recipe (a version, a flag, the cross file below)
# lands in a fresh prefix and an unchanged recipe rebuilds nothing.
#
#   deps=$(scripts/win-deps.sh)     # the prefix is the last line on stdout
#
# Everything except that line goes to stderr.
set -euo pipefail

readonly DAV1D_VERSION=1.0.0-2+deb12u1
readonly SODIUM_VERSION=1.0.18-1+deb12u1
readonly SPNG_VERSION=0.7.3-3
readonly FFMPEG_VERSION=7:5.1.9-0+deb12u1
readonly CURL_VERSION=7.88.1-10+deb12u15
readonly ZLIB_VERSION=1.2.13+dfsg-1   # binary package libz-mingw-w64-dev

readonly HOST=x86_64-w64-mingw32
readonly CC_CROSS=$HOST-gcc-posix
readonly CXX_CROSS=$HOST-g++-posix
readonly MINGW_SYSROOT=/usr/$HOST

exec 3>&1 1>&2
log() { printf 'win-deps: %s\n' "$*" >&2; }
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/packages.sh"

self=$(readlink -f "${BASH_SOURCE[0]}")
key=$(sha256sum "$self" | cut -c1-16)
cache=${TORVA_CACHE:-$HOME/.cache/torva}
prefix=$cache/win-deps-$key
stamp=.torva-win-deps-complete

if [ -f "$prefix/$stamp" ]; then
  echo "$prefix" >&3
  exit 0
fi

mkdir -p "$cache"
# Two callers (the run and the test command) may start at once; the second
# waits for the first and then finds the prefix complete.
exec 4>"$cache/win-deps.lock"
flock 4
if [ -f "$prefix/$stamp" ]; then
  echo "$prefix" >&3
  exit 0
fi

# --- tools ---------------------------------------------------------------

need_packages gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev "libz-mingw-w64-dev=$ZLIB_VERSION" \
  meson ninja-build nasm autoconf automake libtool make pkgconf dpkg-dev xz-utils patch

# --- pinned sources ------------------------------------------------------

has_deb_src() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -qE '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # A deb822 stanza counts unless it says Enabled: no.
    awk 'BEGIN{RS=""; found=0}
         /(^|\n)Types:[^\n]*deb-src/ && !/(^|\n)Enabled:[[:space:]]*no/ {found=1}
         END{exit !found}' "$f" && return 0
  done
  return 1
}

add_deb_src() {
  local tmp
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # The same archives and suites as the binary entries, for sources.
    awk 'BEGIN{RS=""; ORS="\n\n"}
         /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Enabled:[[:space:]]*no/ {
           n = split($0, line, "\n"); out = ""
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^#/) continue
             if (line[i] ~ /^Types:/) line[i] = "Types: deb-src"
             out = out line[i] "\n"
           }
           printf "%s\n", out
         }' /etc/apt/sources.list.d/debian.sources >"$tmp"
    as_root install -m 0644 "$tmp" /etc/apt/sources.list.d/torva-src.sources
  else
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$tmp"
    as_root install -m 0644 "$tmp" /etc/apt/sources.list.d/torva-src.list
  fi
  rm -f "$tmp"
}

have_pinned_sources() {
  local pinned
  for pinned in dav1d="$DAV1D_VERSION" libsodium="$SODIUM_VERSION" \
              libspng="$SPNG_VERSION" ffmpeg="$FFMPEG_VERSION" curl="$CURL_VERSION"; do
    # grep reads to the end: with -q, apt-cache could die of SIGPIPE and
    # pipefail would report a miss.
    apt-cache showsrc --only-source "${pinned%%=*}" 2>/dev/null |
      grep -xF "Version: ${pinned#*=}" >/dev/null || return 1
  done
}

if ! has_deb_src; then
  log "adding a deb-src entry for the pinned source packages"
  add_deb_src
fi
if ! have_pinned_sources; then
  as_root apt-get update -qq
  have_pinned_sources || { log "the archive lacks one of the pinned source versions"; exit 1; }
fi

# --- build ---------------------------------------------------------------

jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/torva-win-deps.XXXXXX")
stage=$prefix.tmp
pids=()
# Each build runs as its own process group (set -m below), so an interrupted
# run can stop the compilers it started before removing their folders.
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "$stage"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
rm -rf "$stage"
mkdir -p "$stage"
# As root, apt fetches as its unprivileged _apt user and warns when that user
# cannot write here.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work"; fi
cd "$work"

log "fetching sources into $work"
apt-get source -qq --only-source \
  dav1d="$DAV1D_VERSION" libsodium="$SODIUM_VERSION" \
  libspng="$SPNG_VERSION" ffmpeg="$FFMPEG_VERSION" curl="$CURL_VERSION"

# No exe_wrapper: meson would try to run test programs through Wine.
cat >"$work/cross.meson" <<EOF
[binaries]
c = '$CC_CROSS'
cpp = '$CXX_CROSS'
ar = '$HOST-ar'
strip = '$HOST-strip'
windres = '$HOST-windres'
pkgconfig = 'pkg-config'
nasm = 'nasm'

[properties]
pkg_config_libdir = ['$stage/lib/pkgconfig', '$MINGW_SYSROOT/lib/pkgconfig']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF

meson_lib() {
  local src=$1; shift
  meson setup "$work/$src-build" "$work/$src" --cross-file "$work/cross.meson" \
    --prefix "$stage" --libdir lib --buildtype release \
    --default-library static "$@"
  ninja -C "$work/$src-build" -j "$jobs" install
}

build_dav1d() {
  meson_lib dav1d-1.0.0 -Denable_asm=true -Denable_tools=false -Denable_tests=false \
    -Denable_examples=false
}

build_sodium() {
  cd "$work/libsodium-1.0.18"
  autoreconf -fi
  ./configure --host="$HOST" --prefix="$stage" --enable-static --disable-shared \
    --disable-dependency-tracking CC="$CC_CROSS" CFLAGS=-O2
  make -j "$jobs" install
}

build_spng() {
  meson_lib libspng-0.7.3 -Dstatic_zlib=true -Dbuild_examples=false
}

build_ffmpeg() {
  cd "$work/ffmpeg-5.1.9"
  ./configure --prefix="$stage" \
    --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
    --cross-prefix="$HOST-" --cc="$CC_CROSS" \
    --enable-static --disable-shared --disable-programs --disable-doc \
    --disable-debug --disable-autodetect --enable-w32threads --disable-network \
    --disable-everything --disable-avdevice --disable-avfilter --disable-swscale \
    --disable-postproc --enable-avcodec --enable-avformat --enable-avutil \
    --enable-swresample \
    --enable-decoder=aac,mp3float,mp3,pcm_s16le,pcm_s24le,pcm_s32le,pcm_f32le,pcm_f64le,pcm_u8,pcm_s16be,pcm_alaw,pcm_mulaw \
    --enable-demuxer=mov,mp3,wav --enable-parser=aac,mpegaudio
  make -j "$jobs" install
}

# HTTP and HTTPS only, TLS by Schannel with the system's root certificates.
# Debian's last two patches rename the library for its GnuTLS and NSS
# flavours; undone here, newest first. The threaded resolver uses Windows
# threads, so no pthreads.
build_curl() {
  cd "$work/curl-7.88.1"
  patch -R -p1 <debian/patches/99_nss.patch
  patch -R -p1 <debian/patches/90_gnutls.patch
  autoreconf -fi
  ./configure --host="$HOST" --prefix="$stage" CC="$CC_CROSS" CFLAGS=-O2 \
    --enable-static --disable-shared --disable-dependency-tracking \
    --with-schannel --without-openssl --without-gnutls --with-zlib="$MINGW_SYSROOT" \
    --without-ca-bundle --without-ca-path --without-ca-fallback \
    --disable-pthreads --enable-threaded-resolver \
    --enable-http --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp \
    --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb \
    --disable-smtp --disable-gopher --disable-mqtt --disable-websockets \
    --disable-manual --disable-libcurl-option --disable-docs \
    --disable-crypto-auth --disable-ntlm --disable-ntlm-wb --disable-tls-srp --disable-unix-sockets \
    --disable-cookies --disable-doh --disable-mime --disable-netrc --disable-alt-svc --disable-hsts \
    --without-brotli --without-zstd --without-libpsl --without-libgsasl --without-libssh2 \
    --without-libssh --without-wolfssh --without-librtmp --without-winidn --without-libidn2 \
    --without-nghttp2 --without-ngtcp2 --without-nghttp3 --without-quiche --without-msh3 \
    --without-hyper
  make -C lib -j "$jobs" install
  make -C include install
  make install-pkgconfigDATA
}

# zlib comes prebuilt from Debian; a copy in the prefix keeps the link from
# ever picking libz.dll.a over the static archive.
install_zlib() {
  mkdir -p "$stage/include" "$stage/lib/pkgconfig"
  cp "$MINGW_SYSROOT/include/zlib.h" "$MINGW_SYSROOT/include/zconf.h" "$stage/include/"
  cp "$MINGW_SYSROOT/lib/libz.a" "$stage/lib/"
  sed "s|^prefix=.*|prefix=$stage|" "$MINGW_SYSROOT/lib/pkgconfig/zlib.pc" \
    >"$stage/lib/pkgconfig/zlib.pc"
}

# The four builds are independent; running them side by side keeps the cores
# busy through each one's serial configure step. Each keeps its own log, shown
# only when it fails.
install_zlib
names=()
set -m
for lib in dav1d sodium spng ffmpeg curl; do
  ( SECONDS=0; "build_$lib" >"$work/$lib.log" 2>&1; log "$lib built in ${SECONDS}s" ) &
  pids+=($!) names+=("$lib")
done
set +m
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    log "${names[$i]} failed; the end of its log:"
    tail -n 60 "$work/${names[$i]}.log" >&2
    failed=1
  fi
done
pids=()
[ "$failed" -eq 0 ] || exit 1

# Only static archives, headers and pkg-config files belong in the prefix, and
# the pkg-config files must name the final location.
rm -rf "$stage/bin" "$stage/share"
find "$stage/lib" -name '*.la' -delete
find "$stage/lib/pkgconfig" -name '*.pc' -exec sed -i "s|$stage|$prefix|g" {} +
printf 'dav1d %s\nlibsodium %s\nlibspng %s\nffmpeg %s\ncurl %s\nlibz-mingw-w64-dev %s\n' \
  "$DAV1D_VERSION" "$SODIUM_VERSION" "$SPNG_VERSION" "$FFMPEG_VERSION" "$CURL_VERSION" "$ZLIB_VERSION" \
  >"$stage/$stamp"

# An interrupted earlier build could only have left the stage behind, never a
# prefix, but clear the name anyway so the rename cannot nest.
rm -rf "$prefix"
mv -T "$stage" "$prefix"
log "done: $prefix"
echo "$prefix" >&3
