#!/usr/bin/env bash
# Installs every Debian package that building, running and testing 票安通 needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n
  libxlsxwriter-dev libzip-dev libsodium-dev libsqlite3-dev sqlite3
  libqrencode-dev libzint-dev zbar-tools mdbtools-dev
  fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai fonts-liberation2 fonts-dejavu-core
  fonts-dejavu-extra libfontconfig-dev
  xvfb xauth x11-utils openbox poppler-utils unzip
  postgresql tdsodbc unixodbc locales
  dpkg-dev file desktop-file-utils lintian
  cups printer-driver-cups-pdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Layouts made on Windows name Windows fonts; fontconfig maps them to the packaged faces above.
fontconf="$(dirname "$0")/fontconfig/35-piaoantong-windows-fonts.conf"
if ! cmp -s "$fontconf" /etc/fonts/conf.d/35-piaoantong-windows-fonts.conf; then
  echo "setup: installing the font substitutions"
  "${sudo_cmd[@]}" install -m 644 "$fontconf" /etc/fonts/conf.d/35-piaoantong-windows-fonts.conf
  "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi
