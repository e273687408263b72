#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those:
#   install-deps.sh run     what building and starting the program needs
#   install-deps.sh test    that, and what the tests, the benchmarks and the package checks
#                           need; it also unpacks Debian's kernel and udev for the tests that
#                           boot them, and builds the Debian system the restore test boots
#                           (each cached after the first time)
# Installing packages is the one step that needs root; run as a user, the script prints the
# apt-get line to run and stops.
set -euo pipefail
mode=${1:-test}

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libudev-dev libjpeg62-turbo-dev libyuv-dev zlib1g-dev
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
)
case $mode in
  run) ;;
  test)
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth
      sway grim qt6-wayland
      man-db groff-base bash
      dpkg-dev lintian appstream desktop-file-utils
      systemd
      qemu-system-x86 busybox-static cpio
      mmdebstrap uidmap
    )
    ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them (this one step needs root) with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    echo "then run make again as yourself." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = test ]; then
  "$(dirname "$0")/fetch-test-kernel.sh"
  # The Debian system the restore test boots, built once; where it cannot be built (no
  # network), that test says so and is skipped.
  "$(dirname "$0")/build-test-system.sh" || [ $? -eq 77 ]
fi
