# Shared by scripts/run and scripts/test: installs what is missing, then configures and builds.
# With sanitize=1 set by the caller the build goes to build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer; with tsan=1 to build-tsan/ with ThreadSanitizer (scripts/tsan).
# VYN_SETUP=install or VYN_SETUP=build runs only that half. VYN_TARGETS limits what is built.
# VYN_JOBS sets the number of parallel build jobs (default: every processor).
# VYN_WERROR=1 (set by .ci/run) configures a new build so that any compiler warning fails it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize="${sanitize:-0}"
tsan="${tsan:-0}"
if [ "$sanitize" = 1 ]; then
  build="${VYN_BUILD_DIR:-$root/build-sanitize}"
elif [ "$tsan" = 1 ]; then
  build="${VYN_BUILD_DIR:-$root/build-tsan}"
else
  build="${VYN_BUILD_DIR:-$root/build}"
fi
steps="${VYN_SETUP:-all}"

packages=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webchannel-dev libgl-dev
  libcurl4-openssl-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libpulse-dev libspeexdsp-dev pulseaudio pulseaudio-utils ffmpeg
  nlohmann-json3-dev libb2-dev libssl-dev libgtest-dev libgmock-dev zlib1g-dev
  nginx libnginx-mod-rtmp
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-composite0-dev
  xvfb x11-xserver-utils xterm xdotool
  libsecret-1-dev gnome-keyring dbus-daemon dbus-bin
  desktop-file-utils appstream binutils dpkg-dev clang-format)

if [ "$steps" != build ]; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
  fi
fi

# A shared compiler cache stores nothing for a file whose headers changed while it was compiled
# (a merge or checkout during a build), so no later build links an object of the old headers.
export CCACHE_SLOPPINESS="pch_defines,time_macros"

# Set before building too: test discovery runs the sanitised executables.
# Leaks are not checked: the engine keeps process-wide state until exit.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

if [ "$steps" != install ]; then
  werror=OFF
  [ "${VYN_WERROR:-0}" = 1 ] && werror=ON
  if [ ! -f "$build/build.ninja" ]; then
    if [ "$sanitize" = 1 ]; then
      cmake -S "$root" -B "$build" -G Ninja -DVYN_SANITIZE=ON -DVYN_WERROR=$werror
    elif [ "$tsan" = 1 ]; then
      cmake -S "$root" -B "$build" -G Ninja -DVYN_TSAN=ON -DVYN_WERROR=$werror
    else
      cmake -S "$root" -B "$build" -G Ninja -DVYN_WERROR=$werror
    fi
  fi
  targets=()
  for t in ${VYN_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$build" -j "${VYN_JOBS:-$(nproc)}" "${targets[@]}"
fi
