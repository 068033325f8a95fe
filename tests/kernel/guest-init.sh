#!/bin/busybox sh
# /init of the test guest. Loads the kernel's SCSI stack and its user-space backstore, serves the
# simulated drive there with sim-tcmu (the kernel then sees /dev/sr0 and /dev/sg0), and runs
# velmtool through it, headless, on the real clock, with its default drive map. Results go to the
# second serial port, one line a check, then an end marker and "N passed, N failed".
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
stty -F /dev/ttyS1 raw -echo 2>/dev/null
exec 3>/dev/ttyS1

bin=/opt/velm/bin
fw=/opt/velm/fw
passed=0
failed=0
handler=

finish() {
    echo "velm-kernel-test: end" >&3
    echo "$passed passed, $failed failed" >&3
    poweroff -f
}

# check NAME COMMAND...: one result line; on failure the files in $evidence are shown.
check() {
    name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok - $name" >&3
    else
        failed=$((failed + 1))
        echo "FAIL - $name" >&3
        for file in $evidence; do
            echo "# $file:" >&3
            tail -n 25 "$file" | cut -c1-300 | sed 's/^/#   /' >&3
        done
    fi
}

# Commands to a dead handler hang in the kernel for half a minute each: stop at once instead.
require_handler() {
    if [ -z "$handler" ] || ! kill -0 "$handler" 2>/dev/null; then
        failed=$((failed + 1))
        echo "FAIL - the drive's handler is not running" >&3
        finish
    fi
}

# start_drive DIR PROFILE_JSON: a fresh simulated drive (state and command log in DIR) behind
# the backstore, in place of the one before.
start_drive() {
    drive=$1
    mkdir -p "$drive"
    echo "$2" > "$drive/drive.json"
    if [ -n "$handler" ]; then
        kill "$handler"
        wait "$handler" 2>/dev/null
    fi
    "$bin/sim-tcmu" /dev/$uio "$drive/drive.json" "$drive/commands.log" > "$drive/handler.out" 2>&1 &
    handler=$!
    # Waits no longer than it must; the limits of this guest's waits allow for a loaded machine.
    for i in $(seq 300); do
        grep -q serving "$drive/handler.out" 2>/dev/null && return
        sleep 0.2
    done
    require_handler
}

# run_velmtool DIR USER ACTION...: one headless run in DIR as USER, the actions as its script.
run_velmtool() {
    dir=$1
    user=$2
    shift 2
    mkdir -p "$dir"
    for action in "$@"; do echo "$action"; done > "$dir/script"
    chown -R "$user" "$dir"
    require_handler
    su "$user" -c "cd $dir && VELM_UI=headless VELM_SCRIPT=$dir/script \
        VELM_TRANSCRIPT=$dir/transcript.jsonl VELM_TRACE=$dir/trace.jsonl \
        $bin/velmtool > $dir/screen.txt 2> $dir/stderr.txt; echo \$? > $dir/status"
    evidence="$dir/stderr.txt $dir/transcript.jsonl $drive/commands.log"
}

crc_of() {
    gzip -1 -c | tail -c 8 | od -An -tx4 -N4 | tr -d ' \n'
}

exited_cleanly() { [ "$(cat "$1/status")" = 0 ]; }
has() { grep -qF -- "$2" "$1"; }
lacks() { [ -f "$1" ] && ! grep -qF -- "$2" "$1"; }
count() { grep -cF -- "$2" "$1"; }

# Every piece of FILE reached the drive through BUFFER (hex) whole: the trace shows it sent with
# the file's CRC and accepted, and the drive's own log shows the same CRC.
pieces_arrived() {
    file=$1 buffer=$2 dir=$3
    pieces=$(($(wc -c < "$file") / 32768))
    i=0
    while [ $i -lt $pieces ]; do
        offset=$(printf %06x $((i * 32768)))
        crc=$(dd if="$file" bs=32768 skip=$i count=1 2>/dev/null | crc_of)
        grep -q "\"cdb\":\"3b07${buffer}${offset}008000[0-9a-f]*\",\"in\":false,\"len\":32768,\"timeout\":[0-9]*,\"ok\":true,\"status\":0,\"sense\":\"\",\"crc32\":\"$crc\"" \
            "$dir/trace.jsonl" || { echo "# piece $i: not sent whole ($crc)" >&3; return 1; }
        grep -q " 3b07${buffer}${offset}00800000 out 32768 -> good 32768 crc=$crc" \
            "$drive/commands.log" || { echo "# piece $i: the drive got other bytes" >&3; return 1; }
        i=$((i + 1))
    done
}

# The drive's state file holds IMAGE (normal_image, kernel_image) with FILE's CRC.
drive_holds() {
    sed -n "/\"$1\": {/,/}/p" "$drive/state" | grep -qF "\"crc32\": \"$(crc_of < "$2")\""
}

# Waits, a minute at most, for the kernel's first media poll after the update: the kernel polls
# every 2 s, but a guest on a loaded machine may take longer to get there.
wait_for_poll_after_update() {
    for i in $(seq 600); do
        set -- $(polls_around_update)
        [ "$3" != none ] && [ "$3" -gt 0 ] && return
        sleep 0.1
    done
}

no_write_buffer_reached_drive() { [ -f "$drive/commands.log" ] && ! grep -q '^t=[0-9]* 3b' "$drive/commands.log"; }

# GET EVENT STATUS NOTIFICATION from the kernel's media polling, counted in the drive's log
# before, during and after the update: from velmtool's first READ BUFFER up to its INQUIRY after
# the last WRITE BUFFER. Prints the three counts and the length of that window in ms.
polls_around_update() {
    awk '/^t=[0-9]+ 3c/ && !start { start = NR }
         /^t=[0-9]+ 3b/ { last = NR }
         { code[NR] = $2; time[NR] = substr($1, 3) }
         END {
             for (i = last + 1; i <= NR && last && !end; i++) if (code[i] ~ /^12/) end = i
             if (!start || !end) { print "none none none none"; exit }
             for (i = 1; i <= NR; i++) if (code[i] ~ /^4a/) {
                 if (i < start) before++; else if (i <= end) during++; else after++
             }
             printf "%d %d %d %d\n", before, during, after, time[end] - time[start]
         }' "$drive/commands.log"
}

# --- The kernel's SCSI stack, and the drive behind it ---
while read -r module; do
    insmod "/lib/modules/$module.ko" || echo "# insmod $module failed" >&3
done < /lib/modules/order
mount -t configfs configfs /sys/kernel/config
# Media polling as Debian's udev rules turn it on (the kernel's own default is off).
echo 2000 > /sys/module/block/parameters/events_dfl_poll_msecs

backstore=/sys/kernel/config/target/core/user_0/cd0
mkdir -p $backstore
echo -n "dev_config=velm/mrx270" > $backstore/control
# Tell the handler when the kernel gives up on a command, so that it can let it go.
echo 1 > $backstore/attrib/tmr_notification
echo 1 > $backstore/enable
uio=
for dir in /sys/class/uio/uio*; do
    [ "$(cat "$dir/name")" = "tcm-user/0/cd0/velm/mrx270" ] && uio=${dir##*/}
done
check "the backstore offers its command ring at a uio device" [ -n "$uio" ]
[ -n "$uio" ] || finish

start_drive /tmp/drive1 '{"state": "/tmp/drive1/state"}'
target=/sys/kernel/config/target/loopback/naa.5001405000000001/tpgt_1
mkdir -p $target
echo -n naa.5001405000000002 > $target/nexus
mkdir -p $target/lun/lun_0
ln -s $backstore $target/lun/lun_0/cd0
for i in $(seq 120); do
    [ -e /dev/sr0 ] && [ -e /dev/sg0 ] && break
    sleep 0.5
done
evidence=/tmp/drive1/commands.log
check "the kernel sees the simulated drive as /dev/sr0 and /dev/sg0" [ -b /dev/sr0 -a -c /dev/sg0 ]
[ -b /dev/sr0 ] || finish
# A user who is not root (this busybox has no adduser).
echo "velm:x:1000:1000::/tmp:/bin/sh" >> /etc/passwd
echo "velm:x:1000:" >> /etc/group
echo "cdrom:x:24:velm" >> /etc/group

# --- Discovery: the drive on D with its revision, read with INQUIRY alone ---
run_velmtool /tmp/discovery root close
check "discovery: velmtool ends cleanly" exited_cleanly /tmp/discovery
check "discovery: the drive is listed on D with its revision" \
    has /tmp/discovery/transcript.jsonl '{"ev":"list","op":"insert","pos":0,"text":"D: HALVERN DVD-RW  MRX-270 1.20"}'
check "discovery: the drive version label shows 1.20" \
    has /tmp/discovery/transcript.jsonl '{"ev":"text","id":1008,"text":"1.20"}'
check "discovery: only one drive is listed" [ "$(count /tmp/discovery/transcript.jsonl '"op":"insert"')" = 1 ]
check "discovery: two INQUIRY commands and nothing else" \
    [ "$(count /tmp/discovery/trace.jsonl '"ev":"cmd"')" = 2 -a "$(count /tmp/discovery/trace.jsonl '"cdb":"12')" = 2 ]

# --- A whole normal update as root, with the kernel polling the drive for media ---
normal=$fw/maker/Q47AB1CD.130

run_velmtool /tmp/update root "open $normal" start ok wait close
wait_for_poll_after_update
check "update: velmtool ends cleanly" exited_cleanly /tmp/update
check "update: the log ends with the new revision" \
    has /tmp/update/transcript.jsonl 'New firmware version is 1.30.\r\n\r\nPlease reboot computer."}'
check "update: the drive list shows the new revision" \
    has /tmp/update/transcript.jsonl '"text":"D: HALVERN DVD-RW  MRX-270 1.30"'
check "update: every piece reached the drive whole" pieces_arrived $normal f0 /tmp/update
check "update: the drive runs the file's image" drive_holds normal_image $normal
check "update: the drive reports revision 1.30" has "$drive/state" '"revision": "1.30"'
set -- $(polls_around_update)
echo "# media polls before, during and after the update: $1 $2 $3 (update window $4 ms)" >&3
check "media lock: the kernel polls the drive before the update" [ "$1" -gt 0 ]
check "media lock: no poll reaches the drive during the update" [ "$2" = 0 -a "$4" -ge 4000 ]
check "media lock: polling comes back after the update" [ "$3" -gt 0 ]

# --- The update's recording, made through the kernel's sg driver, replayed without the drive ---
mkdir -p /tmp/replay
(cd /tmp/update && VELM_UI=headless VELM_SCRIPT=/tmp/update/script VELM_CLOCK=virtual \
    VELM_DRIVES=D=replay:/tmp/update/trace.jsonl VELM_TRANSCRIPT=/tmp/replay/transcript.jsonl \
    $bin/velmtool > /tmp/replay/screen.txt 2> /tmp/replay/stderr.txt; echo $? > /tmp/replay/status)
evidence="/tmp/replay/stderr.txt /tmp/replay/transcript.jsonl"
check "replay: the update's recording replays on the virtual clock" exited_cleanly /tmp/replay
check "replay: nothing the program asked left the recording" lacks /tmp/replay/stderr.txt "replay of"
check "replay: the screens are the update's, byte for byte" \
    cmp -s /tmp/update/transcript.jsonl /tmp/replay/transcript.jsonl

# --- check: every step of the update before its first write, through the kernel ---
# On a drive of its own, so that its reads do not count in the update's media-polling window.
start_drive /tmp/drive-check '{}'
mkdir -p /tmp/check
(cd /tmp/check && VELM_TRACE=/tmp/check/trace.jsonl $bin/velmtool check --drive /dev/sr0 \
    --file $normal --json > /tmp/check/report.json 2> /tmp/check/stderr.txt; echo $? > /tmp/check/status)
evidence="/tmp/check/stderr.txt /tmp/check/report.json $drive/commands.log"
check "check: an update would go ahead (status 0)" exited_cleanly /tmp/check
check "check: the report says what an update would do" \
    has /tmp/check/report.json '"revision_before":"1.20","revision_after":null,"file":{"path":"'"$normal"'","version":"1.30","kernel_file":null,'
check "check: the report names the file's SHA-256" \
    has /tmp/check/report.json '"sha256":"'"$(sha256sum "$normal" | cut -d' ' -f1)"'"'
check "check: the report's result is would-update" \
    has /tmp/check/report.json '"status":0,"result":"would-update"'
check "check: no WRITE BUFFER reached the drive" no_write_buffer_reached_drive

# --- A disc in the drive: refused before anything is written ---
start_drive /tmp/drive2 '{"disc": "loaded"}'
run_velmtool /tmp/disc root "open $normal" start ok wait close
check "disc: velmtool ends cleanly" exited_cleanly /tmp/disc
check "disc: the person is told to remove the disc" \
    has /tmp/disc/transcript.jsonl '"caption":"Update stopped","text":"Disc is in drive. Please remove disc from drive."'
check "disc: no WRITE BUFFER reached the drive" no_write_buffer_reached_drive

# --- The kernel part first: an edition at revision 1.28 ---
start_drive /tmp/drive3 '{"revision": "1.28", "primary_vendor": "ULMOR   ", "state": "/tmp/drive3/state"}'
run_velmtool /tmp/kernelpart root "open $fw/ulmor/Q47AB1CD.130" start ok wait close
check "kernel part: velmtool ends cleanly" exited_cleanly /tmp/kernelpart
check "kernel part: the log ends with the new revision" \
    has /tmp/kernelpart/transcript.jsonl 'New firmware version is 1.30.'
check "kernel part: every kernel piece reached the drive whole" \
    pieces_arrived $fw/ulmor/Q47AB0CD.130 fe /tmp/kernelpart
check "kernel part: every normal piece reached the drive whole" \
    pieces_arrived $fw/ulmor/Q47AB1CD.130 f0 /tmp/kernelpart
check "kernel part: the drive holds the kernel image" drive_holds kernel_image $fw/ulmor/Q47AB0CD.130
check "kernel part: the drive runs the normal image" drive_holds normal_image $fw/ulmor/Q47AB1CD.130

# --- A piece that times out twice, then goes through ---
start_drive /tmp/drive4 '{"faults": [{"cmd": "write_buffer", "buffer": 240, "offset": 32768, "count": 2, "fail": "04/08/01"}]}'
run_velmtool /tmp/timeout root "open $normal" start ok wait close
check "time-out: velmtool ends cleanly" exited_cleanly /tmp/timeout
check "time-out: the update succeeds" has /tmp/timeout/transcript.jsonl 'New firmware version is 1.30.'
check "time-out: the drive answered the piece twice with 04/08/01" \
    [ "$(grep -c ' 3b07f000800000800000 out 32768 -> status 02 sense 04/08/01' "$drive/commands.log")" = 2 ]
check "time-out: velmtool saw that sense twice, then sent the piece again" \
    [ "$(grep -c '"cdb":"3b07f0008000008000[0-9a-f]*",.*"status":2,"sense":"700004000000000a00000000080100' /tmp/timeout/trace.jsonl)" = 2 ]
check "time-out: every piece reached the drive whole" pieces_arrived $normal f0 /tmp/timeout

# --- A piece the drive never answers: the host times it out, the update stops ---
start_drive /tmp/drive7 '{"faults": [{"cmd": "write_buffer", "buffer": 240, "offset": 32768, "count": 1, "fail": "ioctl"}]}'
run_velmtool /tmp/silent root "open $normal" start ok wait close
check "no answer: velmtool ends cleanly" exited_cleanly /tmp/silent
check "no answer: the piece fails at the pass-through" \
    has /tmp/silent/trace.jsonl '"cdb":"3b07f0008000008000000000","in":false,"len":32768,"timeout":5,"ok":false'
check "no answer: the update stops with a message" \
    has /tmp/silent/transcript.jsonl '"caption":"Update stopped"'
check "no answer: no success message" lacks /tmp/silent/transcript.jsonl 'New firmware version'
check "no answer: the piece was not sent again" \
    [ "$(grep -c ' 3b07f000800000800000 ' "$drive/commands.log")" = 1 ]

# --- A user who is not root, in group cdrom, which may write to both nodes as on Debian ---
chgrp cdrom /dev/sr0 /dev/sg0
chmod 660 /dev/sr0 /dev/sg0
start_drive /tmp/drive5 '{"state": "/tmp/drive5/state"}'
run_velmtool /tmp/user velm "open $normal" start ok wait close
wait_for_poll_after_update
check "user in group cdrom: velmtool ends cleanly" exited_cleanly /tmp/user
check "user in group cdrom: no warning at start" lacks /tmp/user/stderr.txt 'WRITE BUFFER would be refused'
check "user in group cdrom: the update succeeds" has /tmp/user/transcript.jsonl 'New firmware version is 1.30.'
check "user in group cdrom: every piece reached the drive whole" pieces_arrived $normal f0 /tmp/user
check "user in group cdrom: the drive runs the file's image" drive_holds normal_image $normal
set -- $(polls_around_update)
echo "# media polls before, during and after the user's update: $1 $2 $3 (update window $4 ms)" >&3
check "user in group cdrom: no poll reaches the drive during the update" [ "$2" = 0 -a "$4" -ge 4000 ]
check "user in group cdrom: polling comes back after the update" [ "$3" -gt 0 ]

# --- The same user with /dev/sg0 closed: /dev/sr0 opens, but the kernel filters WRITE BUFFER ---
chmod 600 /dev/sg0
chmod 666 /dev/sr0
chgrp root /dev/sr0 /dev/sg0
start_drive /tmp/drive6 '{}'
run_velmtool /tmp/denied velm "open $normal" start ok wait close
check "user without /dev/sg0: velmtool ends cleanly" exited_cleanly /tmp/denied
check "user without /dev/sg0: told at start which device refuses and what lets it through" \
    has /tmp/denied/stderr.txt '/dev/sr0: WRITE BUFFER would be refused: no write permission on /dev/sg0 (run as root)'
check "user without /dev/sg0: the kernel refuses WRITE BUFFER through /dev/sr0" \
    has /tmp/denied/trace.jsonl '"cdb":"3b07f0000000008000000000","in":false,"len":32768,"timeout":5,"ok":false'
check "user without /dev/sg0: the update stops with a message" \
    has /tmp/denied/transcript.jsonl '"caption":"Update stopped"'
check "user without /dev/sg0: no success message" lacks /tmp/denied/transcript.jsonl 'New firmware version'
check "user without /dev/sg0: no WRITE BUFFER reached the drive" no_write_buffer_reached_drive

# --- Without the sg module: root updates through /dev/sr0, a user is told what is missing ---
rmmod sg
chgrp cdrom /dev/sr0
chmod 660 /dev/sr0
start_drive /tmp/drive8 '{"state": "/tmp/drive8/state"}'
run_velmtool /tmp/nosg-user velm close
check "no sg module: the user is told that /dev/sr0 needs CAP_SYS_RAWIO and how to get by" \
    has /tmp/nosg-user/stderr.txt "/dev/sr0: WRITE BUFFER would be refused: /dev/sr0 passes it only with CAP_SYS_RAWIO, and the drive has no /dev/sgN (load the sg module with 'modprobe sg', or run as root)"
run_velmtool /tmp/nosg root "open $normal" start ok wait close
check "no sg module: root's update through /dev/sr0 succeeds" \
    has /tmp/nosg/transcript.jsonl 'New firmware version is 1.30.'
check "no sg module: every piece reached the drive whole" pieces_arrived $normal f0 /tmp/nosg
check "no sg module: the drive runs the file's image" drive_holds normal_image $normal

# --- The drive leaves the system during its restart and comes back at the same address ---
# Its SCSI device is deleted while velmtool holds /dev/sg0 and /dev/sr0 open, as SATA hot-plug or
# a USB bridge does at a restart, and scanned for again once velmtool has seen it gone.
insmod /lib/modules/sg.ko
start_drive /tmp/drive9 '{"state": "/tmp/drive9/state"}'
for i in $(seq 120); do [ -c /dev/sg0 ] && break; sleep 0.5; done
address=$(ls /sys/class/scsi_device)
mkdir -p /tmp/replug
# The drive's log shows the mode switch that restarts it once the handler has answered it: the
# device goes then, well inside velmtool's restart wait of 4 s.
replug() {
    for i in $(seq 300); do
        grep -q '^t=[0-9]* 3b04ff' "$drive/commands.log" && break
        sleep 0.1
    done
    echo 1 > /sys/class/scsi_device/$address/device/delete 2> /tmp/replug/delete.txt
    [ -e /sys/class/scsi_device/$address ] && echo "still there after delete" >> /tmp/replug/delete.txt
    for i in $(seq 600); do
        grep -q '"ev":"gone"' /tmp/replug/trace.jsonl 2>/dev/null && break
        sleep 0.1
    done
    echo "- - -" > /sys/class/scsi_host/host${address%%:*}/scan 2>> /tmp/replug/delete.txt
}
replug &
replugger=$!
run_velmtool /tmp/replug root "open $normal" start ok wait close
wait $replugger
evidence="$evidence /tmp/replug/delete.txt"
grep -E '"ev":"(gone|reopen)"' /tmp/replug/trace.jsonl | sed 's/^/# trace: /' >&3
dmesg | grep -iE 'sr[0-9]|sg[0-9]|scsi|removed|detach' | tail -n 12 | sed 's/^/# kernel: /' >&3
check "drive replugged: the kernel removed the device with its handles open" \
    [ ! -s /tmp/replug/delete.txt ]
check "drive replugged: the device is back at the same address" [ -e /sys/class/scsi_device/$address ]
check "drive replugged: velmtool ends cleanly" exited_cleanly /tmp/replug
check "drive replugged: the trace shows the handle gone" has /tmp/replug/trace.jsonl '"ev":"gone"'
check "drive replugged: the trace shows the drive found again" \
    grep -q '"ev":"reopen".*"ok":true' /tmp/replug/trace.jsonl
check "drive replugged: the user is told the drive came back" \
    has /tmp/replug/stderr.txt 'left the system after its restart and came back'
check "drive replugged: the update succeeds" \
    has /tmp/replug/transcript.jsonl 'New firmware version is 1.30.'
check "drive replugged: every piece reached the drive whole" pieces_arrived $normal f0 /tmp/replug
check "drive replugged: the drive runs the file's image" drive_holds normal_image $normal

require_handler
finish
