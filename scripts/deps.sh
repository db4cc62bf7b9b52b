# Shared by scripts/play, scripts/test and scripts/fuzz: installs the Debian packages the build needs.
# Quiet when everything is already there. Run on its own (bash scripts/deps.sh) it installs
# the build's and play-testing's packages.
RIDEOUT_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libglm-dev libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev libopenal-dev
  libcurl4-openssl-dev libstb-dev nlohmann-json3-dev libcli11-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libgl1-mesa-dri libxxhash-dev
)
# Only scripts/fuzz builds with clang and its fuzzing runtime; the plain build and tests never need them.
RIDEOUT_CLANG_PACKAGES=(clang libclang-rt-14-dev)
# Play-testing in a real window on a machine without a screen: xvfb-run starts a virtual X display
# (it needs xauth). scripts/play installs them; the build and the tests never need them.
RIDEOUT_PLAY_PACKAGES=(xvfb xauth)

rideout_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: packages ${missing[*]} are missing and neither root nor sudo is available to install them." >&2
      echo "Install them with your package manager and run this script again." >&2
      exit 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq >&2 || { echo "error: apt-get update failed" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 \
    || { echo "error: could not install ${missing[*]}" >&2; exit 1; }
}

rideout_install_deps() { rideout_install_packages "${RIDEOUT_PACKAGES[@]}"; }
rideout_install_clang() { rideout_install_packages "${RIDEOUT_CLANG_PACKAGES[@]}"; }
rideout_install_play() { rideout_install_packages "${RIDEOUT_PLAY_PACKAGES[@]}"; }

# rideout_build_in ROOT BUILD [CMAKE ARGS...] [-- TARGETS...]: configures BUILD once with the
# arguments and builds the targets (all of them by default). Output only on errors or warnings.
rideout_build_in() {
  local root="$1" build="$2"
  shift 2
  local args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null || exit 1
  fi
  cmake --build "$build" "${targets[@]}" -- --quiet 2>&1 | grep -v '^ninja: no work to do' || true
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "error: build failed" >&2; exit 1; }
}

# Configures (once) and builds into build/.
rideout_build() { rideout_build_in "$1" "$1/build"; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  rideout_install_deps
  rideout_install_play
fi
