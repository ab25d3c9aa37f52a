#!/usr/bin/env bash
# Checks the built package the way an office meets it: installs build/piaoantong_*.deb with apt-get, starts the
# installed program from its menu entry's command, offscreen, as an ordinary user with an empty home folder,
# checks the data folder that the first start made and that the delivered administrator can log in, starts
# it again to see the user's files left alone, lets it upgrade a database as first delivered and refuse one of a
# newer version, then removes the package and checks that the program is gone and the user's data is not. Before
# installing, lintian checks the package and fails the check on any error it reports. With a PostgreSQL server
# named in PIAOANTONG_TEST_PG ("host:port database user", as scripts/test.sh starts one) the user also follows
# README's recipe for a desk of an office: Config.ini pointed at an empty database of that server, then
# `piaoantong --init-server`, the login of admin there, and the refusal of a second setup. Needs root or sudo (CI
# runs as root); the package must not be installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."
debs=(build/piaoantong_*.deb)
[ -f "${debs[0]}" ] || { echo "check-package: no build/piaoantong_*.deb; run scripts/package.sh" >&2; exit 1; }
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

fail() { echo "check-package: $*" >&2; exit 1; }

# The package as Debian's tools see it: an error (E:) fails the check; warnings are shown for the log.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
lintian --fail-on error --tag-display-limit 0 "${debs[0]}" || fail "lintian reports errors in ${debs[0]}"

user=piaoantong-check
home=$(mktemp -d /tmp/piaoantong-home.XXXXXX)
installed=0
# A database of the test server for the office recipe, beside the one the tests use.
pg_server=()
office_db=
if [ -n "${PIAOANTONG_TEST_PG:-}" ]; then
  read -r -a pg_server <<<"$PIAOANTONG_TEST_PG"
  office_db="${pg_server[1]}_package"
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
# psql as the test server's administrator, on the database named first.
pg_admin() {
  local database=$1
  shift
  PGOPTIONS='-c client_min_messages=warning' "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "${pg_server[0]%:*}" -p "${pg_server[0]##*:}" -U "${pg_server[2]}" \
    -d "$database" "$@"
}
cleanup() {
  if [ "$installed" = 1 ]; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=300 piaoantong \
      >/dev/null 2>&1 || true
  fi
  if [ -n "$office_db" ]; then
    pg_admin "${pg_server[1]}" -c "drop database if exists $office_db with (force)" >/dev/null 2>&1 || true
  fi
  "${sudo_cmd[@]}" userdel "$user" >/dev/null 2>&1 || true
  "${sudo_cmd[@]}" rm -rf "$home" "/tmp/runtime-$user"
}
trap cleanup EXIT

# Without the recommended packages: the setup script installs those the checks need (Qt's PostgreSQL driver), and
# the others (xdg-utils, which brings a terminal along) would stay on the machine after the check.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "./${debs[0]}"
installed=1

"${sudo_cmd[@]}" userdel "$user" >/dev/null 2>&1 || true
"${sudo_cmd[@]}" useradd --home-dir "$home" --no-create-home --shell /bin/sh "$user"
"${sudo_cmd[@]}" chown "$user": "$home"
# The runtime folder a login session would give the user, inside its home so that it goes with it (without one,
# Qt makes /tmp/runtime-<user>, which would outlive the user).
"${sudo_cmd[@]}" runuser -u "$user" -- mkdir -m 700 "$home/runtime"
# Nothing of the calling user's environment goes along: the program must find everything on its own.
user_env=(env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/runtime"
  QT_QPA_PLATFORM=offscreen)
as_user() {
  "${sudo_cmd[@]}" runuser -u "$user" -- "${user_env[@]}" "$@"
}

version=$(dpkg-query -W -f='${Version}' piaoantong)
[ "$(as_user piaoantong --version)" = "piaoantong $version" ] || fail "piaoantong --version does not say $version"
[ "$(as_user piaoantong-scramble --version)" = "piaoantong-scramble $version" ] \
  || fail "piaoantong-scramble --version does not say $version"
as_user piaoantong --help | grep -q -- --check-login || fail "piaoantong --help names no --check-login"
as_user piaoantong --help | grep -q -- --init-server || fail "piaoantong --help names no --init-server"
for f in /usr/share/applications/piaoantong.desktop /usr/share/man/man1/piaoantong.1.gz \
  /usr/share/man/man1/piaoantong-scramble.1.gz /usr/share/icons/hicolor/48x48/apps/piaoantong.png \
  /usr/share/icons/hicolor/scalable/apps/piaoantong.svg /usr/share/piaoantong/Data/Config.ini \
  /usr/share/piaoantong/schema-postgresql.sql /usr/share/doc/piaoantong/copyright \
  /usr/share/doc/piaoantong/changelog.gz /usr/share/doc/piaoantong/README.md.gz; do
  [ -f "$f" ] || fail "the package installed no $f"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate /usr/share/applications/piaoantong.desktop; fi

# The program as the menu starts it. Its login window then waits for a clerk, so it is ended once the data
# folder is there.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/piaoantong.desktop)
data="$home/.local/share/piaoantong/Data"
# runuser itself is started in the background (not a shell around it), so ending it ends the program too.
"${sudo_cmd[@]}" runuser -u "$user" -- "${user_env[@]}" $exec_line &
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
(cd "$data" && find . -type f ! -name Data.db ! -name Delivered.sha256 ! -name LastBackup.ini | sort) >"$home/seeded"
diff -u "$home/delivered" "$home/seeded" || fail "the data folder does not hold exactly the delivered files"
[ -f "$data/Delivered.sha256" ] || fail "the first start kept no record of the delivered files"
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

# A portable copy made from the installed program alone, a `portable` file beside it, lays out its own Data/
# from the files built into it and logs in there, leaving the user's data folder alone.
as_user mkdir "$home/stick"
as_user cp /usr/bin/piaoantong "$home/stick/piaoantong"
as_user touch "$home/stick/portable"
echo "" | as_user "$home/stick/piaoantong" --check-login admin >/dev/null 2>&1 ||
  fail "a portable copy of the installed program cannot log in"
[ -f "$home/stick/Data/Data.db" ] && [ -f "$home/stick/Data/Config.ini" ] && [ -d "$home/stick/Data/Template" ] ||
  fail "a portable copy did not lay out its own data folder"

# A database as first delivered, before versions were kept, is backed up and upgraded by the installed program;
# one written by a newer version is refused and left as it was.
# A folder of an earlier version, too: its language file as then delivered is replaced by the newer one, and the
# upgrade says what it did, names its backup and logs it.
as_user rm "$data/Data.db" "$data/Delivered.sha256"
as_user tee "$data/Language/English.ini" <tests/fixtures/delivered-earlier/Language/English.ini >/dev/null
as_user sqlite3 "$data/Data.db" <tests/fixtures/schema-first.sql
[ "$(sqlite3 "$data/Data.db" 'pragma user_version')" = 0 ] || fail "the first schema should carry no version"
echo "" | as_user piaoantong --check-login admin >/dev/null 2>"$home/upgraded" ||
  fail "cannot log in after the upgrade"
[ "$(sqlite3 "$data/Data.db" 'pragma user_version')" -ge 1 ] || fail "the older database was not upgraded"
ls "$home"/票安通（备份目录）/Data_*_升级前.bak >/dev/null 2>&1 || fail "no backup was written before the upgrade"
grep -q "数据库已升级到第" "$home/upgraded" || fail "the upgrade did not say what it did"
[ "$(sqlite3 "$data/Data.db" "select count(*) from tb_OperationLog where Action = '升级数据库'")" = 1 ] ||
  fail "the upgrade left no row in the operation log"
cmp -s "$data/Language/English.ini" /usr/share/piaoantong/Data/Language/English.ini ||
  fail "the earlier delivered language file was not replaced by the newer one"
as_user sqlite3 "$data/Data.db" 'pragma user_version = 9999'
before=$(md5sum <"$data/Data.db")
if echo "" | as_user piaoantong --check-login admin 2>"$home/refused" >/dev/null; then
  fail "a database of a newer version was opened"
fi
grep -q 9999 "$home/refused" || fail "the refusal of a newer database does not name its version"
[ "$(md5sum <"$data/Data.db")" = "$before" ] || fail "a database of a newer version was written"

# A desk of an office on a PostgreSQL server, set up as README says: an empty database made for it, the desk's
# Config.ini pointed at it (DatabaseProvider in the existing [Main], the [postgresql] section appended, the password
# scrambled by piaoantong-scramble), then the setup without a window.
office=skipped
if [ -n "$office_db" ]; then
  [ -x "$pg_bin/psql" ] || fail "PIAOANTONG_TEST_PG names a server, but psql is not installed"
  pg_admin "${pg_server[1]}" -c "drop database if exists $office_db with (force)" \
    -c "create database $office_db template template0 encoding 'UTF8'"
  as_user sh -c 'cfg=$HOME/.local/share/piaoantong/Data/Config.ini
    sed -i "/^\[Main\]/a DatabaseProvider=postgresql" "$cfg"
    pw="口令 of the role"
    cat >>"$cfg" <<EOF

[postgresql]
DataSource=$1
Database=$2
UserID=$3
Password=$(piaoantong-scramble "$pw" ~/.local/share/piaoantong)
EOF' sh "${pg_server[0]}" "$office_db" "${pg_server[2]}"
  tables() { pg_admin "$office_db" -At -c "select count(*) from pg_tables where schemaname = 'public'"; }
  # A start without anyone to answer its question (a script's) leaves the empty database empty and says how to set
  # it up.
  if echo "" | as_user piaoantong --check-login admin >/dev/null 2>"$home/offered"; then
    fail "a start on an empty server database went on to the login"
  fi
  grep -q -- --init-server "$home/offered" || fail "the start on an empty server database does not name --init-server"
  [ "$(tables)" = 0 ] || fail "the unanswered question changed the empty server database"
  as_user piaoantong --init-server >"$home/init" || fail "piaoantong --init-server failed: $(cat "$home/init")"
  grep -q admin "$home/init" || fail "piaoantong --init-server does not say what it made"
  made=$(tables)
  [ "$made" -gt 0 ] || fail "piaoantong --init-server made no tables"
  echo "" | as_user piaoantong --check-login admin >/dev/null || fail "admin cannot log in on the server just set up"
  if as_user piaoantong --init-server >/dev/null 2>"$home/again"; then
    fail "a second --init-server was not refused"
  fi
  [ -s "$home/again" ] || fail "the refused --init-server says nothing"
  [ "$(tables)" = "$made" ] || fail "the refused --init-server changed the database"
  office=done
fi

"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=300 piaoantong
installed=0
for f in /usr/bin/piaoantong /usr/bin/piaoantong-scramble /usr/share/piaoantong /usr/share/applications/piaoantong.desktop; do
  [ ! -e "$f" ] || fail "$f is still there after the package was removed"
done
[ -f "$data/Data.db" ] && [ -f "$data/Config.ini" ] || fail "removing the package touched the user's data folder"
# Everything the user's programs left lies in its home, which goes with the user.
left=$(find /tmp /run/user /var/tmp -mindepth 1 -maxdepth 1 -user "$user" ! -path "$home" 2>/dev/null || true)
[ -z "$left" ] || fail "the user's programs left files outside its home: $left"
echo "check-package: lintian without errors; installed, started, seeded, logged in, a portable copy logged in, upgraded, refused a newer" \
  "database, server set up from README ($office), removed; the user's data folder stays"
