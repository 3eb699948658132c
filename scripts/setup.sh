#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  hyperfine xvfb xauth imagemagick fonts-noto-cjk fonts-freefont-ttf qt6-translations-l10n
  python3 util-linux openbox time
  libpcre2-dev libmigemo-dev cmigemo-common skkdic
  libsqlite3-dev libxxhash-dev libblkid-dev e2fsprogs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Romaji search reads C/Migemo's dictionary, which cmigemo-common builds from the SKK
# dictionary when both are installed; build it here when the order of installation left
# it out.
if [ ! -s /usr/share/cmigemo/utf-8/migemo-dict ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO /usr/sbin/update-cmigemo-dict
fi
