#!/usr/bin/env bash
# The Debian package end to end, as an administrator meets it: build it, read its control
# fields and file list, install it with apt-get, check the folder ownership that keeps
# the patchdesk user from replacing programs or planting libraries, synchronize as that
# user from a patchlib library on 127.0.0.1, run the nightly job's script, verify the
# systemd units and the bash completion, and purge: only the data the user made stays.
# A second install and purge without data leaves nothing, the user included.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR DEB_FILE_NAME QT_PROBE [webpane]
# Needs root; leaves the machine as it found it, also when a check fails.
set -euo pipefail

build=$1
source=$2
deb=$build/$3
qt_probe=$4
with_webpane=${5:-}
home=/opt/patchdesk
units=(patchdesk-sync.service patchdesk-sync.timer)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }
installed() { dpkg-query -W -f='${db:Status-Abbrev}' patchdesk 2>/dev/null | grep -q '^.[iUFHWt]'; }
as_patchdesk() { runuser -u patchdesk -- env -i PATH=/usr/bin:/bin PATCHDESK_REGISTRY="$registry" "$@"; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get $*"; }; }

[ "$(id -u)" -eq 0 ] || fail "the package test installs the package and needs root"
! installed || fail "the patchdesk package is installed on this machine; the test would remove it"
[ ! -e "$home" ] || fail "$home exists; the test would remove it"
! getent passwd patchdesk >/dev/null || fail "a user patchdesk exists; the test would remove it"

work=$(mktemp -d /tmp/patchdesk-package.XXXXXX)
chmod 0755 "$work"
registry=$work/registry.reg
server=""
center_db=""
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    [ -z "$center_db" ] || { kill "$center_db" 2>/dev/null && wait "$center_db" 2>/dev/null; } || true
    if installed; then dpkg --purge patchdesk >/dev/null 2>&1 || true; fi
    rm -rf "$home"
    if getent passwd patchdesk >/dev/null; then userdel patchdesk; fi
    if getent group patchdesk >/dev/null; then groupdel patchdesk; fi
    rm -rf "$work"
}
trap cleanup EXIT

step "building the package"
rm -f "$deb"
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
[ -f "$deb" ] || fail "no $deb"

step "control fields"
for field in "Package: patchdesk" "Version: " "Architecture: $(dpkg --print-architecture)" "Section: admin" \
             "Maintainer: " "Description: "; do
    dpkg-deb -f "$deb" | grep -q "^$field" || fail "control field '$field' missing"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in adduser libc6 libstdc++6 libsqlite3-0 libcurl4 libmariadb3 libpugixml1v5 liblzo2-2 zlib1g; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        fail "Depends lacks $package: $depends"
done
# The programs read every XML document with one library.
[[ "$depends" != *tinyxml* ]] || fail "Depends still names TinyXML: $depends"
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - >"$work/control.lst"
for script in postinst prerm postrm; do
    grep -Eq "^-rwxr-xr-x root/root .* \./$script$" "$work/control.lst" || fail "maintainer script $script"
done

step "file list"
dpkg-deb -c "$deb" | awk '{ print $1, $2, substr($0, index($0, "./")) }' >"$work/files.lst"
expected=(
    "-rwxr-xr-x root/root ./opt/patchdesk/patchdesk"
    "-rwxr-xr-x root/root ./opt/patchdesk/patchdesk-cli"
    "-rwxr-xr-x root/root ./opt/patchdesk/patchlib"
    "lrwxrwxrwx root/root ./usr/bin/patchdesk-cli -> /opt/patchdesk/patchdesk-cli"
    "lrwxrwxrwx root/root ./usr/bin/patchlib -> /opt/patchdesk/patchlib"
    "lrwxrwxrwx root/root ./usr/bin/patchdesk -> /opt/patchdesk/patchdesk"
    "-rw-r--r-- root/root ./opt/patchdesk/dump.so"
    "-rw-r--r-- root/root ./opt/patchdesk/vdump.so"
    "-rw-r--r-- root/root ./opt/patchdesk/qt.conf"
    "drwxr-xr-x root/root ./opt/patchdesk/operation/cas/"
    "drwxr-xr-x root/root ./opt/patchdesk/platforms/"
    "-rwxr-xr-x root/root ./usr/lib/patchdesk/patchdesk-sync"
    "-rw-r--r-- root/root ./lib/systemd/system/patchdesk-sync.service"
    "-rw-r--r-- root/root ./lib/systemd/system/patchdesk-sync.timer"
    "-rw-r--r-- root/root ./usr/share/man/man1/patchdesk-cli.1.gz"
    "-rw-r--r-- root/root ./usr/share/man/man1/patchlib.1.gz"
    "-rw-r--r-- root/root ./usr/share/bash-completion/completions/patchdesk-cli"
    "-rw-r--r-- root/root ./usr/share/applications/patchdesk.desktop"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/patchdesk.png"
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/patchdesk.png"
    "-rw-r--r-- root/root ./usr/share/doc/patchdesk/examples/patchlib.conf"
)
if [ -n "$with_webpane" ]; then
    expected+=(
        "-rwxr-xr-x root/root ./opt/patchdesk/webpane/webpane"
        "lrwxrwxrwx root/root ./usr/bin/webpane -> /opt/patchdesk/webpane/webpane"
        "-rw-r--r-- root/root ./opt/patchdesk/webpane/dump.so"
        "-rw-r--r-- root/root ./opt/patchdesk/webpane/qt.conf"
        "-rw-r--r-- root/root ./usr/share/applications/webpane.desktop"
        "-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/webpane.png"
    )
fi
for entry in "${expected[@]}"; do
    grep -qxF -- "$entry" "$work/files.lst" || fail "not in the package: $entry"
done
# A library is published with the nginx site; patchlib serve is no service.
! grep -q 'patchlib-serve' "$work/files.lst" || fail "the package still ships patchlib-serve"
# Nothing else: only these folders, nothing of the build (tests, benchmarks, libraries,
# headers), nothing owned by another account, nothing set-id or writable by others.
stray=$(grep -Ev ' \./(opt/patchdesk/|usr/bin/|usr/lib/patchdesk/|lib/systemd/system/|usr/share/(man/man1|bash-completion/completions|applications|icons/hicolor|doc/patchdesk)/|(opt|usr|lib|usr/lib|usr/share|usr/share/man|usr/share/bash-completion|usr/share/icons|usr/share/doc|lib/systemd)/$)' \
    "$work/files.lst" || true)
[ -z "$stray" ] || fail "unexpected paths in the package: $stray"
! grep -Eq '(_test|_bench|\.a|\.h|/layoutshot|/artgen)$' "$work/files.lst" || fail "build products in the package"
! grep -v ' root/root ' "$work/files.lst" | grep -q . || fail "files not owned by root in the package"
! grep -Eq '^.{2}[sS]|^.{5}[sS]|^[^l].{7}w' "$work/files.lst" || fail "set-id or world-writable entries"
# The programs must not look for libraries in the build tree.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
for program in "$work"/unpacked/opt/patchdesk/patchdesk* "$work"/unpacked/opt/patchdesk/patchlib; do
    ! readelf -d "$program" | grep -Eq 'RPATH|RUNPATH' || fail "$program carries a library search path"
done

step "installing with apt-get"
apt_get install "$deb"
installed || fail "not installed"
IFS=: read -r _ _ uid _ _ user_home shell < <(getent passwd patchdesk) || fail "no user patchdesk"
[ "$uid" -lt 1000 ] && [ "$user_home" = /nonexistent ] && [ "$shell" = /usr/sbin/nologin ] ||
    fail "patchdesk is no system user without login: $uid $user_home $shell"
while read -r path owner; do
    [ "$(stat -c '%a %U:%G' "$path")" = "$owner" ] || fail "$path is $(stat -c '%a %U:%G' "$path"), not $owner"
done <<EOF
$home 1775 root:patchdesk
$home/patchdesk-cli 755 root:root
$home/dump.so 644 root:root
$home/operation 755 root:root
$home/operation/cas 755 root:root
$home/KB 755 patchdesk:patchdesk
$home/PatchData 755 patchdesk:patchdesk
$home/Patchdesk.lock 644 patchdesk:patchdesk
EOF
[ "$(readlink -f /usr/bin/patchdesk-cli)" = "$home/patchdesk-cli" ] || fail "/usr/bin/patchdesk-cli"
for unit in "${units[@]}"; do
    # The sync service has no [Install] section: the timer starts it.
    state=$(systemctl is-enabled "$unit" 2>/dev/null || true)
    [ "$state" = disabled ] || [ "$state" = static ] || fail "$unit is $state, not shipped disabled"
done
for page in patchdesk-cli patchlib; do
    warnings=$(MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

step "the patchdesk user can make data, but not touch programs or plant code"
must_fail=(
    "cp /bin/true $home/patchdesk-cli"
    "mv $home/patchdesk-cli $home/moved"
    "rm -f $home/patchlib"
    "ln -sf /tmp/x.so $home/dump.so"
    "mv $home/vdump.so $home/moved"
    "cp /bin/true $home/operation/cas/paxo.so"
    "rmdir $home/platforms"
    "cp /bin/true $home/platforms/libqxcb.so"
    "cp /dev/null $home/qt.conf"
    "mv $home/qt.conf $home/moved"
)
for command in "${must_fail[@]}"; do
    if as_patchdesk sh -c "$command" 2>/dev/null; then fail "the patchdesk user could: $command"; fi
done
as_patchdesk sh -c "touch $home/probe && rm $home/probe" || fail "the patchdesk user cannot create its data"

step "a Qt program in each program folder finds Qt's plugins, not the folder's"
folders=("$home")
[ -z "$with_webpane" ] || folders+=("$home/webpane")
for folder in "${folders[@]}"; do
    install -m 0755 "$qt_probe" "$folder/qt_probe"
    paths=$(as_patchdesk QT_QPA_PLATFORM=offscreen "$folder/qt_probe" 2>"$work/qt.err") ||
        fail "Qt does not start in $folder: $(cat "$work/qt.err")"
    rm "$folder/qt_probe"
    plugins=$(sed -n 's/^Plugins=//p' "$folder/qt.conf")
    [ -d "$plugins" ] && [ "$(head -1 <<<"$paths")" = "$plugins" ] || fail "Qt's plugins in $folder: $paths"
done

step "sync as the patchdesk user from a library on 127.0.0.1"
printf 'Windows Registry Editor Version 5.00\r\n' >"$registry"
/usr/bin/patchlib publish "$source/tests/fixtures/catalogues/demo" "$work/library" >/dev/null
timeout 90 /usr/bin/patchlib serve --port 0 "$work/library" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q '^Serving' "$work/server.log" && break; sleep 0.05; done
url=$(sed -n 's/^Serving .* at \(http[^ ]*\)$/\1/p' "$work/server.log")
[ -n "$url" ] || fail "patchlib serve did not start: $(cat "$work/server.log")"
printf '[Leaks]\r\nURL=%s\r\nList=system.dat$system64.dat$office.dat\r\n' "$url" |
    as_patchdesk tee "$home/Config.INI" >/dev/null
(cd / && as_patchdesk patchdesk-cli sync --quiet) >"$work/sync.out" 2>&1 || { cat "$work/sync.out"; fail "sync"; }
grep -q '同步完成' "$work/sync.out" || fail "no summary: $(cat "$work/sync.out")"
for made in kpatch.db Patchdesk.log; do
    [ "$(stat -c %U "$home/$made")" = patchdesk ] || fail "$made not made by the patchdesk user"
done
[ -n "$(ls "$home/PatchData")" ] || fail "no library files in PatchData"
as_patchdesk patchdesk-cli list --scope all --format tsv | grep -q KB || fail "the catalogue lists no patch"

step "the nightly job's script"
as_patchdesk /usr/lib/patchdesk/patchdesk-sync >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "patchdesk-sync"; }
for line in "patchdesk-cli sync --quiet --no-wait (scheduled: does not wait for a run in progress)" \
            "patchdesk-cli download --requested --quiet --no-wait" "no management center"; do
    grep -qF "$line" "$work/job.out" || fail "the job did not say '$line': $(cat "$work/job.out")"
done
# With a management center the downloaded patches go on to its store. The sync reads the
# center's database, a throw-away MariaDB on a free port here: one it cannot read fails it.
install -d -o patchdesk "$work/center/kb/localkbdir"
db=$work/center-db
mkdir "$db"
mariadb-install-db --no-defaults --datadir="$db/data" --user=root --auth-root-authentication-method=normal \
    --skip-test-db >"$db/install.log" 2>&1 || fail "mariadb-install-db: $(cat "$db/install.log")"
db_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mariadbd --no-defaults --datadir="$db/data" --port="$db_port" --bind-address=127.0.0.1 --socket="$db/mysqld.sock" \
    --user=root --skip-log-bin --innodb-buffer-pool-size=16M >"$db/server.log" 2>&1 &
center_db=$!
for _ in $(seq 600); do mariadb --no-defaults -S "$db/mysqld.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1 && break; sleep 0.1; done
mariadb --no-defaults -S "$db/mysqld.sock" -uroot -e "ALTER USER root@localhost IDENTIFIED BY 'c3nter';
    CREATE DATABASE zenetdb; CREATE TABLE zenetdb.syshotfixdetailinfo (Bulletin_url VARCHAR(512), sysleakinfo_id INT);
    CREATE TABLE zenetdb.hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);" || fail "the center's database: $(cat "$db/server.log")"
printf '[mysql]\npassword=c3nter\n' >"$work/center/db.conf"
printf '[Center]\r\nMysqlHost=127.0.0.1\r\nMysqlPort=%s\r\n' "$db_port" | as_patchdesk tee -a "$home/Config.INI" >/dev/null
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n"Path"="%s"\r\n' \
    "$work/center" >"$registry"
as_patchdesk /usr/lib/patchdesk/patchdesk-sync >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "patchdesk-sync with a center"; }
grep -qF "patchdesk-cli install --all --no-wait" "$work/job.out" || fail "the job did not install: $(cat "$work/job.out")"
# A run as root in between (it takes the installation's lock) leaves the job working.
(cd / && PATCHDESK_REGISTRY="$registry" patchdesk-cli download --requested --format json) >"$work/root.json" 2>&1 ||
    fail "download as root: $(cat "$work/root.json")"
as_patchdesk /usr/lib/patchdesk/patchdesk-sync >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "the job after a run as root"; }

step "systemd units"
verify=$(systemd-analyze verify "${units[@]/#//lib/systemd/system/}" 2>&1) || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"

step "bash completion"
completions=$(
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/completions/patchdesk-cli
    while IFS='|' read -r line; do
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
        COMPREPLY=()
        _patchdesk_cli
        echo "$line => ${COMPREPLY[*]}"
    done <<'EOF'
patchdesk-cli 
patchdesk-cli do
patchdesk-cli download --re
patchdesk-cli list --format 
patchdesk-cli list --os Win7,Win1
patchdesk-cli sync --q
patchdesk-cli install --format 
patchdesk-cli import --n
EOF
)
while IFS='|' read -r line want; do
    grep -qxF "$line => $want" <<<"$completions" || fail "completion of '$line' is not '$want': $completions"
done <<'EOF'
patchdesk-cli |sync list download import install --help
patchdesk-cli do|download
patchdesk-cli download --re|--requested
patchdesk-cli list --format |table tsv json
patchdesk-cli list --os Win7,Win1|Win7,Win10 Win7,Win11
patchdesk-cli sync --q|--quiet
patchdesk-cli install --format |text json
patchdesk-cli import --n|--no-wait
EOF

step "purge keeps the user's data and nothing else"
kill "$server" 2>/dev/null || true
server=""
apt_get purge patchdesk
! installed || fail "still installed"
for gone in /usr/bin/patchdesk-cli /usr/bin/patchlib /usr/lib/patchdesk "${units[@]/#//lib/systemd/system/}" \
            /usr/share/man/man1/patchdesk-cli.1.gz "$home/patchdesk-cli" "$home/dump.so" "$home/operation" "$home/KB" "$home/Patchdesk.lock"; do
    [ ! -e "$gone" ] && [ ! -L "$gone" ] || fail "$gone is left after purge"
done
! dpkg-statoverride --list "$home" >/dev/null || fail "the folder's ownership override is left"
left=$(find "$home" -mindepth 1 ! -user patchdesk)
[ -z "$left" ] || fail "left after purge but not the user's data: $left"
for kept in kpatch.db Config.INI Patchdesk.log PatchData; do
    [ -e "$home/$kept" ] || fail "purge removed the user's $kept"
done
getent passwd patchdesk >/dev/null || fail "the user that owns the kept data was removed"

step "installing over the kept data takes back the names that load code"
# While the package was away, the user could make the names its programs load code from.
as_patchdesk sh -c "mkdir -p $home/platforms $home/operation/cas && cp /bin/true $home/platforms/libplanted.so &&
    cp /bin/true $home/operation/cas/paxo.so && ln -s /tmp/planted.so $home/dump.so" || fail "planting"
apt_get install "$deb"
for name in platforms operation operation/cas; do
    [ "$(stat -c '%U %a' "$home/$name")" = "root 755" ] &&
        [ -z "$(find "$home/$name" -mindepth 1 ! -path "$home/operation/cas")" ] ||
        fail "$home/$name was not taken back: $(ls -la "$home/$name")"
done
[ ! -L "$home/dump.so" ] && [ "$(stat -c %U "$home/dump.so")" = root ] || fail "$home/dump.so was not taken back"
[ -f "$home/kpatch.db" ] || fail "installing removed the kept database"
apt_get purge patchdesk

step "install and purge without data leave nothing"
rm -rf "$home"
apt_get install "$deb"
apt_get purge patchdesk
[ ! -e "$home" ] || fail "$home is left: $(find "$home")"
! getent passwd patchdesk >/dev/null || fail "the user patchdesk is left"
! getent group patchdesk >/dev/null || fail "the group patchdesk is left"
echo "package test passed"
