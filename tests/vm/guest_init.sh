#!/bin/busybox sh
# The guest's first process (busybox): loads the sound and 9p modules (each
# with the parameters run_vm.sh left beside it), lays a
# writable overlay on tmpfs over the host's root (shared read-only), mounts
# the writable share for results, runs the command the host wrote there
# inside the overlay and powers off. Its exit status goes to the share.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for name in $(cat /modules.list); do
    case "$name" in
    snd-virmidi) insmod "/modules/$name.ko" midi_devs=2 ;;
    *) insmod "/modules/$name.ko" $(cat "/modules/$name.options" 2>/dev/null) ;;
    esac
done
arg() { sed -n "s/.*\btonmira\.$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
out=$(arg out)
mkdir -p /host /rw /root
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host
mount -t tmpfs -o size=1g tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work /root
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results "/root$out"
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
mount -t devpts devpts /root/dev/pts
mount -t tmpfs tmpfs /root/dev/shm
mount -t tmpfs tmpfs /root/run
# The modules, for a test that loads one again while the program runs (a
# controller plugged in).
mkdir -p /root/run/vm-modules
mount -o bind /modules /root/run/vm-modules
echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
chroot /root /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
    TONMIRA_VM_OUT="$out" /bin/bash -c '. "$TONMIRA_VM_OUT/env" && eval "$TONMIRA_VM_COMMAND"' </dev/null
echo $? >"/root$out/status"
echo "guest: done after $(cut -d' ' -f1 /proc/uptime) s"
sync
umount "/root$out"
poweroff -f
