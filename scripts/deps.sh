# Shared by scripts/play and scripts/test: installs the Debian packages the build needs.
# Quiet when everything is already there.
RIDEOUT_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libglm-dev libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev libopenal-dev
  libcurl4-openssl-dev libstb-dev nlohmann-json3-dev libcli11-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libgl1-mesa-dri
)

rideout_install_deps() {
  local missing=()
  for p in "${RIDEOUT_PACKAGES[@]}"; do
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

# Configures (once) and builds into build/. Output only on errors or warnings.
rideout_build() {
  local root="$1"
  local build="$root/build"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
  fi
  cmake --build "$build" -- --quiet 2>&1 | grep -v '^ninja: no work to do' || true
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "error: build failed" >&2; exit 1; }
}
