#!/usr/bin/env bash
# The Debian package end to end, as an administrator meets it: build it, read its control
# fields and file list, install it with apt-get, check that the program folder is root's
# alone and the data folder shared with the group, synchronize as the patchdesk user from a
# patchlib library on 127.0.0.1 and go on as an administrator of the group, plant files in
# the data folder against a run as root, run the nightly job's script, verify the systemd
# units and the bash completion, and purge: only the data stays. A second install and purge
# without data leaves nothing, the user and group included; an installation of the earlier
# layout (data beside the programs) is upgraded and its data still works.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR DEB_FILE_NAME QT_PROBE PROTECT_PROBE [webpane]
# Needs root; leaves the machine as it found it, also when a check fails.
set -euo pipefail

build=$1
source=$2
package_build=$build/package-build
deb=$package_build/$3
qt_probe=$4
protect_probe=$5
with_webpane=${6:-}
home=/opt/patchdesk
data=/var/lib/patchdesk
admin=pdadmin
units=(patchdesk-sync.service patchdesk-sync.timer)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }
installed() { dpkg-query -W -f='${db:Status-Abbrev}' patchdesk 2>/dev/null | grep -q '^.[iUFHWt]'; }
as_patchdesk() { runuser -u patchdesk -- env -i PATH=/usr/bin:/bin PATCHDESK_REGISTRY="$registry" "$@"; }
as_admin() { runuser -u "$admin" -- env -i PATH=/usr/bin:/bin PATCHDESK_REGISTRY="$registry" "$@"; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get $*"; }; }

[ "$(id -u)" -eq 0 ] || fail "the package test installs the package and needs root"
! installed || fail "the patchdesk package is installed on this machine; the test would remove it"
[ ! -e "$home" ] || fail "$home exists; the test would remove it"
[ ! -e "$data" ] || fail "$data exists; the test would remove it"
! getent passwd patchdesk >/dev/null || fail "a user patchdesk exists; the test would remove it"
! getent group patchdesk >/dev/null || fail "a group patchdesk exists; the test would remove it"
! getent passwd "$admin" >/dev/null || fail "a user $admin exists; the test would remove it"

work=$(mktemp -d /tmp/patchdesk-package.XXXXXX)
chmod 0755 "$work"
registry=$work/registry.reg
server=""
center_db=""
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    [ -z "$center_db" ] || { kill "$center_db" 2>/dev/null && wait "$center_db" 2>/dev/null; } || true
    if installed; then dpkg --purge patchdesk >/dev/null 2>&1 || true; fi
    for folder in "$home/webpane" "$home"; do
        if dpkg-statoverride --list "$folder" >/dev/null 2>&1; then dpkg-statoverride --remove "$folder"; fi
    done
    rm -rf "$home" "$data"
    if getent passwd "$admin" >/dev/null; then userdel "$admin"; fi
    if getent passwd patchdesk >/dev/null; then userdel patchdesk; fi
    if getent group patchdesk >/dev/null; then groupdel patchdesk; fi
    rm -rf "$work"
}
trap cleanup EXIT

step "building the package (its data folder is $data)"
rm -f "$deb"
cmake -S "$source" -B "$package_build" -G Ninja -DPATCHDESK_WERROR=ON -DPATCHDESK_TESTS=OFF -DPATCHDESK_BENCH=OFF \
    -DPATCHDESK_DATA_DIR="$data" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "cmake"; }
cmake --build "$package_build" --parallel "$(nproc)" --target package >"$work/cpack.log" 2>&1 ||
    { tail -50 "$work/cpack.log"; fail "cpack"; }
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
# The program folders hold programs only: no placeholders, no data, no folders of their own.
odd=$(grep ' \./opt/patchdesk/' "$work/files.lst" |
    grep -Ev ' \./opt/patchdesk/((patchdesk|patchdesk-cli|patchlib|skinview|webpane/webpane)|webpane/)?$' || true)
[ -z "$odd" ] || fail "more than the programs in $home: $odd"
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
$home 755 root:root
$home/patchdesk-cli 755 root:root
$data 2770 patchdesk:patchdesk
$data/KB 2770 patchdesk:patchdesk
$data/PatchData 2770 patchdesk:patchdesk
$data/webpane 2770 patchdesk:patchdesk
$data/Patchdesk.lock 660 patchdesk:patchdesk
EOF
! dpkg-statoverride --list "$home" >/dev/null || fail "$home has an ownership override"
writable=$(find "$home" \( ! -user root -o -perm /022 \) ! -type l)
[ -z "$writable" ] || fail "writable by others than root in $home: $writable"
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
    "touch $home/qt6.conf"
    "ln -s /tmp/x.so $home/dump.so"
    "mkdir -p $home/platforms"
    "mkdir -p $home/operation/cas"
    "touch $home/oem.ini"
    "mkdir $home/ressrc"
    "mkdir $home/log"
)
[ -z "$with_webpane" ] || must_fail+=("touch $home/webpane/qt6.conf" "cp /bin/true $home/webpane/libwidevinecdm.so"
                                      "touch $home/webpane/Webpane.ini")
for command in "${must_fail[@]}"; do
    if as_patchdesk sh -c "$command" 2>/dev/null; then fail "the patchdesk user could: $command"; fi
done
as_patchdesk sh -c "touch $data/probe && rm $data/probe" || fail "the patchdesk user cannot create its data"

step "Qt's code comes from the Qt the programs were built with, never from the data folder"
# The data folder is the only place the user can write: what Qt would look up is planted
# there, and a probe in each program folder is run as root from it.
as_patchdesk sh -c "mkdir -p $data/platforms $data/plugins/platforms &&
    cp /bin/true $data/platforms/libqoffscreen.so && cp /bin/true $data/plugins/platforms/libqoffscreen.so &&
    printf '[Paths]\nPlugins=$data/plugins\nLibraryExecutables=$data\n' >$data/qt6.conf && cp $data/qt6.conf $data/qt.conf" ||
    fail "planting Qt files"
folders=("$home")
[ -z "$with_webpane" ] || folders+=("$home/webpane")
for folder in "${folders[@]}"; do
    install -m 0755 "$qt_probe" "$folder/qt_probe"
    paths=$(cd "$data" && QT_QPA_PLATFORM=offscreen "$folder/qt_probe" 2>"$work/qt.err") ||
        { rm -f "$folder/qt_probe"; fail "Qt does not start in $folder: $(cat "$work/qt.err")"; }
    rm "$folder/qt_probe"
    plugins=$(head -1 <<<"$paths")
    [ -d "$plugins/platforms" ] && [ "$(grep -vc '^helper ' <<<"$paths")" = 1 ] && [[ $plugins != "$data"* ]] ||
        fail "Qt's plugins in $folder: $paths"
    grep -qx "helper .*/QtWebEngineProcess" <<<"$paths" && ! grep -q "$data" <<<"$paths" ||
        fail "the web engine's helper in $folder: $paths"
done
rm -rf "$data/platforms" "$data/plugins" "$data/qt6.conf" "$data/qt.conf"

step "sync as the patchdesk user from a library on 127.0.0.1"
printf 'Windows Registry Editor Version 5.00\r\n' >"$registry"
/usr/bin/patchlib publish "$source/tests/fixtures/catalogues/demo" "$work/library" >/dev/null
timeout 90 /usr/bin/patchlib serve --port 0 "$work/library" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q '^Serving' "$work/server.log" && break; sleep 0.05; done
url=$(sed -n 's/^Serving .* at \(http[^ ]*\)$/\1/p' "$work/server.log")
[ -n "$url" ] || fail "patchlib serve did not start: $(cat "$work/server.log")"
printf '[Leaks]\r\nURL=%s\r\nList=system.dat$system64.dat$office.dat\r\n' "$url" |
    as_patchdesk tee "$data/Config.INI" >/dev/null
(cd / && as_patchdesk patchdesk-cli sync --quiet) >"$work/sync.out" 2>&1 || { cat "$work/sync.out"; fail "sync"; }
grep -q '同步完成' "$work/sync.out" || fail "no summary: $(cat "$work/sync.out")"
for made in kpatch.db Patchdesk.log; do
    [ "$(stat -c %U:%G "$data/$made")" = patchdesk:patchdesk ] || fail "$made not made by the patchdesk user"
done
[ -n "$(ls "$data/PatchData")" ] || fail "no library files in PatchData"
stray=$(ls -A "$home" | grep -Ev '^(patchdesk|patchdesk-cli|patchlib|skinview|webpane)$' || true)
[ -z "$stray" ] || fail "the sync wrote into $home: $stray"
as_patchdesk patchdesk-cli list --scope all --format tsv | grep -q KB || fail "the catalogue lists no patch"

step "an administrator in the group works on the same data"
useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin -G patchdesk "$admin"
(cd / && as_admin patchdesk-cli sync --quiet) >"$work/admin.out" 2>&1 || { cat "$work/admin.out"; fail "sync as $admin"; }
as_admin patchdesk-cli list --scope all --format tsv | grep -q KB || fail "$admin lists no patch"

step "files planted in the data folder, against a run as root"
printf '[Leaks]\r\nURL=http://root-only.example/\r\n' >"$work/secret.ini"
chmod 0600 "$work/secret.ini"
cp "$work/secret.ini" "$work/secret.before"
mkdir -p "$work/elsewhere"
chmod 0777 "$work/elsewhere"
while read -r name planted; do
    rm -rf "$work/kept"
    if [ -e "$data/$name" ]; then mv "$data/$name" "$work/kept"; fi
    case $planted in
        secret) as_patchdesk ln -s "$work/secret.ini" "$data/$name" ;;
        fifo) as_patchdesk mkfifo "$data/$name" ;;
        zero) as_patchdesk ln -s /dev/zero "$data/$name" ;;
        folder) as_patchdesk ln -s "$work/elsewhere" "$data/$name" ;;
    esac
    out=$(cd / && timeout 30 patchdesk-cli list --scope all --format tsv 2>&1) ||
        fail "root's run with $name as $planted: status $?: $out"
    [[ $planted == folder || $name == *.log ]] || grep -qF "refused to read $data/$name" <<<"$out" ||
        fail "no reason given for $name as $planted: $out"
    ! grep -q root-only <<<"$out" && cmp -s "$work/secret.ini" "$work/secret.before" ||
        fail "$name as $planted: the secret was read or written"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "$name as $planted: written into the link's folder: $(ls -A "$work/elsewhere")"
    ! grep -rqs root-only "$data" || fail "$name as $planted: the secret reached the data folder"
    rm -f "$data/$name"
    if [ -e "$work/kept" ]; then mv "$work/kept" "$data/$name"; fi
done <<EOF
Config.INI secret
Config.INI fifo
Config.INI zero
setting.ini secret
setting.ini fifo
Patchdesk.log secret
EOF
# Files a run as root makes are the group's and writable for it: the job goes on using them.
(cd / && patchdesk-cli sync --quiet) >"$work/root.out" 2>&1 || { cat "$work/root.out"; fail "sync as root"; }
bad=$(find "$data" -user root \( ! -group patchdesk -o ! -perm -g+rw \) -print)
[ -z "$bad" ] || fail "a run as root left files the group cannot write: $(ls -la $bad)"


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
printf '[Center]\r\nMysqlHost=127.0.0.1\r\nMysqlPort=%s\r\n' "$db_port" | as_patchdesk tee -a "$data/Config.INI" >/dev/null
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n"Path"="%s"\r\n' \
    "$work/center" >"$registry"
as_patchdesk /usr/lib/patchdesk/patchdesk-sync >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "patchdesk-sync with a center"; }
grep -qF "patchdesk-cli install --all --no-wait" "$work/job.out" || fail "the job did not install: $(cat "$work/job.out")"
# A run as root in between (it takes the installation's lock) leaves the job working.
(cd / && PATCHDESK_REGISTRY="$registry" patchdesk-cli download --requested --format json) >"$work/root.json" 2>&1 ||
    fail "download as root: $(cat "$work/root.json")"
as_patchdesk /usr/lib/patchdesk/patchdesk-sync >"$work/job.out" 2>&1 || { cat "$work/job.out"; fail "the job after a run as root"; }

step "systemd units"
exposure=$(systemd-analyze security --offline=yes /lib/systemd/system/patchdesk-sync.service 2>&1 |
    sed -n 's/.*Overall exposure level for patchdesk-sync.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
    fail "systemd-analyze security rates the job ${exposure:-?}, not 2.0 or better"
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
patchdesk-cli |sync list download import install verify status prune requests export --help
patchdesk-cli do|download
patchdesk-cli download --re|--requested --requests
patchdesk-cli list --format |table tsv json
patchdesk-cli list --os Win7,Win1|Win7,Win10 Win7,Win11
patchdesk-cli sync --q|--quiet
patchdesk-cli install --format |text json
patchdesk-cli import --n|--no-wait
EOF

step "purge keeps the data and nothing else"
kill "$server" 2>/dev/null || true
server=""
apt_get purge patchdesk
! installed || fail "still installed"
for gone in /usr/bin/patchdesk-cli /usr/bin/patchlib /usr/lib/patchdesk "${units[@]/#//lib/systemd/system/}" \
            /usr/share/man/man1/patchdesk-cli.1.gz "$home" "$data/Patchdesk.lock"; do
    [ ! -e "$gone" ] && [ ! -L "$gone" ] || fail "$gone is left after purge"
done
for kept in kpatch.db Config.INI Patchdesk.log PatchData; do
    [ -e "$data/$kept" ] || fail "purge removed the data's $kept"
done
getent passwd patchdesk >/dev/null || fail "the user that owns the kept data was removed"
# Kept for the upgrade below, as an installation of the earlier layout would have it.
cp -a "$data" "$work/olddata"
userdel "$admin"

step "install and purge without data leave nothing"
rm -rf "$data"
apt_get install "$deb"
apt_get purge patchdesk
for gone in "$home" "$data"; do
    [ ! -e "$gone" ] || fail "$gone is left: $(find "$gone")"
done
! getent passwd patchdesk >/dev/null || fail "the user patchdesk is left"
! getent group patchdesk >/dev/null || fail "the group patchdesk is left"

step "upgrading an installation of the earlier layout moves its data"
# As the earlier package left it: the program folders root:patchdesk 1775, every file the
# programs made beside them, and what the user patchdesk could plant there.
adduser --quiet --system --group --home /nonexistent --no-create-home --shell /usr/sbin/nologin patchdesk
mkdir -p "$home/webpane"
dpkg-statoverride --update --add root patchdesk 1775 "$home"
dpkg-statoverride --update --add root patchdesk 1775 "$home/webpane"
for name in kpatch.db PatchData Config.INI Patchdesk.log; do cp -a "$work/olddata/$name" "$home/"; done
mkdir "$home/KB"
patch_file=KB/windows6.1-kb4012212-x64.msu
printf 'a patch fetched elsewhere' >"$home/$patch_file"
password=$(HOME=/root XDG_CONFIG_HOME=/root/.config "$protect_probe" 'proxy secret') || fail "protect_probe: $password"
printf '[Net]\r\nProxyType=0\r\nServerIP=127.0.0.1\r\nPort=3128\r\nUsername=u\r\nPassword=%s\r\n' "$password" >"$home/setting.ini"
printf '[URLInfo]\r\nClientRequest=http://127.0.0.1/report.html\r\n' >"$home/webpane/Webpane.ini"
chown -R patchdesk:patchdesk "$home/kpatch.db" "$home/KB" "$home/PatchData" "$home/Config.INI" "$home/Patchdesk.log" \
    "$home/setting.ini" "$home/webpane/Webpane.ini"
as_patchdesk sh -c "mkdir $home/platforms && cp /bin/true $home/platforms/libplanted.so && ln -s /etc/shadow $home/Patchdesk.log0 &&
    printf '[Paths]\nPlugins=/tmp\n' >$home/qt6.conf" || fail "planting in the earlier layout"
apt_get install "$deb"
for line in "moved $home/kpatch.db to $data/kpatch.db" "moved $home/KB to $data/KB" "moved $home/setting.ini to $data/setting.ini" \
            "moved $home/webpane/Webpane.ini to $data/webpane/Webpane.ini" "removed the link $home/Patchdesk.log0"; do
    grep -qF "$line" "$work/apt.log" || fail "the upgrade did not say '$line': $(cat "$work/apt.log")"
done
[ "$(stat -c '%a %U:%G' "$home")" = "755 root:root" ] && [ "$(stat -c '%a %U:%G' "$home/webpane")" = "755 root:root" ] ||
    fail "the program folders are $(stat -c '%a %U:%G' "$home" "$home/webpane")"
! dpkg-statoverride --list "$home" >/dev/null && ! dpkg-statoverride --list "$home/webpane" >/dev/null ||
    fail "the earlier ownership overrides are left"
left=$(find "$home" ! -user root)
[ -z "$left" ] || fail "left in $home though root does not own it: $left"
for name in kpatch.db "$patch_file" Config.INI setting.ini Patchdesk.log webpane/Webpane.ini; do
    [ -f "$data/$name" ] || fail "$data/$name was not moved"
done
ls "$data"/from-opt.*/platforms/libplanted.so "$data"/from-opt.*/qt6.conf >/dev/null 2>&1 ||
    fail "the planted files were not set aside: $(ls -la "$data")"
# The data still works: the catalogue, the downloaded patch, the protected password.
as_patchdesk patchdesk-cli list --scope all --format tsv | grep -q KB || fail "the moved catalogue lists no patch"
(cd / && as_patchdesk patchdesk-cli verify) >"$work/verify.out" 2>&1 || { cat "$work/verify.out"; fail "verify after the upgrade"; }
out=$(cd / && HOME=/root patchdesk-cli list --scope all --format tsv 2>&1 >/dev/null) || fail "root's run after the upgrade: $out"
! grep -q "proxy password" <<<"$out" || fail "the moved proxy password does not read: $out"
apt_get purge patchdesk
echo "package test passed"
