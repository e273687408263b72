#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and `make run` need,
# and only those that are missing. Safe to run on every build.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libudev-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  man-db groff-base bash
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
  dpkg-dev lintian appstream desktop-file-utils
  systemd
  qemu-system-x86 busybox-static cpio
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's kernel, unpacked for the test that boots it (cached after the first time).
"$(dirname "$0")/fetch-test-kernel.sh"
