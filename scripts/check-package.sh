#!/usr/bin/env bash
# Checks the built package the way an office meets it: installs build/piaoantong_*.deb with apt-get, starts the
# installed program from its menu entry's command, offscreen, as an ordinary user with an empty home folder,
# checks the data folder that the first start made and that the delivered administrator can log in, starts
# it again to see the user's files left alone, lets it upgrade a database as first delivered and refuse one of a
# newer version, then removes the package and checks that the program is gone and the user's data is not. Needs root or sudo (CI runs as root); the package must not be installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."
debs=(build/piaoantong_*.deb)
[ -f "${debs[0]}" ] || { echo "check-package: no build/piaoantong_*.deb; run scripts/package.sh" >&2; exit 1; }
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

fail() { echo "check-package: $*" >&2; exit 1; }

user=piaoantong-check
home=$(mktemp -d /tmp/piaoantong-home.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=300 piaoantong \
      >/dev/null 2>&1 || true
  fi
  "${sudo_cmd[@]}" userdel "$user" >/dev/null 2>&1 || true
  "${sudo_cmd[@]}" rm -rf "$home"
}
trap cleanup EXIT

"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 "./${debs[0]}"
installed=1

"${sudo_cmd[@]}" userdel "$user" >/dev/null 2>&1 || true
"${sudo_cmd[@]}" useradd --home-dir "$home" --no-create-home --shell /bin/sh "$user"
"${sudo_cmd[@]}" chown "$user": "$home"
# Nothing of the calling user's environment goes along: the program must find everything on its own.
as_user() {
  "${sudo_cmd[@]}" runuser -u "$user" -- env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen "$@"
}

version=$(dpkg-query -W -f='${Version}' piaoantong)
[ "$(as_user piaoantong --version)" = "piaoantong $version" ] || fail "piaoantong --version does not say $version"
[ "$(as_user piaoantong-scramble --version)" = "piaoantong-scramble $version" ] \
  || fail "piaoantong-scramble --version does not say $version"
as_user piaoantong --help | grep -q -- --check-login || fail "piaoantong --help names no --check-login"
for f in /usr/share/applications/piaoantong.desktop /usr/share/man/man1/piaoantong.1.gz \
  /usr/share/man/man1/piaoantong-scramble.1.gz /usr/share/icons/hicolor/48x48/apps/piaoantong.png \
  /usr/share/icons/hicolor/scalable/apps/piaoantong.svg /usr/share/piaoantong/Data/Config.ini; do
  [ -f "$f" ] || fail "the package installed no $f"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate /usr/share/applications/piaoantong.desktop; fi

# The program as the menu starts it. Its login window then waits for a clerk, so it is ended once the data
# folder is there.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/piaoantong.desktop)
data="$home/.local/share/piaoantong/Data"
# runuser itself is started in the background (not a shell around it), so ending it ends the program too.
"${sudo_cmd[@]}" runuser -u "$user" -- env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen $exec_line &
program=$!
for _ in $(seq 1 120); do
  [ -f "$data/Data.db" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.5
done
sleep 1
kill -0 "$program" 2>/dev/null || fail "the installed program ended at start instead of showing its login"
kill "$program"
wait "$program" 2>/dev/null || true

# The first start made the folder from the delivered files and the database from the schema, all the user's.
(cd /usr/share/piaoantong/Data && find . -type f | sort) >"$home/delivered"
(cd "$data" && find . -type f ! -name Data.db | sort) >"$home/seeded"
diff -u "$home/delivered" "$home/seeded" || fail "the data folder does not hold exactly the delivered files"
[ -f "$data/Data.db" ] || fail "no Data.db in $data"
[ "$(sqlite3 "$data/Data.db" 'pragma user_version')" -ge 1 ] || fail "Data.db carries no schema version"
[ -z "$(find "$home/.local" ! -user "$user")" ] || fail "files in the data folder that the user does not own"

echo "" | as_user piaoantong --check-login admin || fail "the delivered administrator cannot log in"
if echo "wrong" | as_user piaoantong --check-login admin >/dev/null; then fail "a wrong password was admitted"; fi

# A second start leaves the user's files alone and only brings back delivered files that are missing.
echo "; the user's own line" | as_user tee -a "$data/Config.ini" >/dev/null
template=$(cd "$data/Template" && ls | head -n 1)
as_user rm "$data/Template/$template"
echo "" | as_user piaoantong --check-login admin >/dev/null || fail "the second start cannot log in"
grep -q "the user's own line" "$data/Config.ini" || fail "the second start overwrote the user's Config.ini"
[ -f "$data/Template/$template" ] || fail "the second start did not bring back the missing layout"

# A database as first delivered, before versions were kept, is backed up and upgraded by the installed program;
# one written by a newer version is refused and left as it was.
as_user rm "$data/Data.db"
as_user sqlite3 "$data/Data.db" <tests/fixtures/schema-first.sql
[ "$(sqlite3 "$data/Data.db" 'pragma user_version')" = 0 ] || fail "the first schema should carry no version"
echo "" | as_user piaoantong --check-login admin >/dev/null || fail "cannot log in after the upgrade"
[ "$(sqlite3 "$data/Data.db" 'pragma user_version')" -ge 1 ] || fail "the older database was not upgraded"
ls "$home"/票安通（备份目录）/Data_*.bak >/dev/null 2>&1 || fail "no backup was written before the upgrade"
as_user sqlite3 "$data/Data.db" 'pragma user_version = 9999'
before=$(md5sum <"$data/Data.db")
if echo "" | as_user piaoantong --check-login admin 2>"$home/refused" >/dev/null; then
  fail "a database of a newer version was opened"
fi
grep -q 9999 "$home/refused" || fail "the refusal of a newer database does not name its version"
[ "$(md5sum <"$data/Data.db")" = "$before" ] || fail "a database of a newer version was written"

"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=300 piaoantong
installed=0
for f in /usr/bin/piaoantong /usr/bin/piaoantong-scramble /usr/share/piaoantong /usr/share/applications/piaoantong.desktop; do
  [ ! -e "$f" ] || fail "$f is still there after the package was removed"
done
[ -f "$data/Data.db" ] && [ -f "$data/Config.ini" ] || fail "removing the package touched the user's data folder"
echo "check-package: installed, started, seeded, logged in, upgraded, refused a newer database, removed; the user's data folder stays"
