# shellcheck shell=bash
# The fresh chroots of .ci/run (sourced by it, and used inside its jobs). It promises:
#
#   - a chroot is a minbase Debian of the release asked for, made by mmdebstrap in the
#     run's folder from this machine's mirror (or mmdebstrap's own, where it names none),
#     with the machine's own apt settings (`tools/debian apt-settings`: the files that no
#     package owns; a package's conffile would stop that package's install in the chroot
#     at dpkg's question);
#   - with locales, it has those languages, and a user, newcomer, who may use sudo;
#   - it is entered one way, as a container is: in_chroot makes it the root of a mount
#     namespace of the command's own (pivot_root), with /proc, a private devpts and a
#     /dev/shm of its own (Chromium needs one), never the host's /dev; the kernel refuses
#     user namespaces in a chroot() of this one, and Chromium's sandbox and the network
#     namespace of the web page's test need them as any user but root;
#   - nothing is mounted outside those namespaces, so nothing outlives the command, and the
#     chroot's folder is removed with the run's.

chroot_root=""

# make_chroot RELEASE [LOCALE...]: the chroot in $CI_RUN_DIR/RELEASE, with the LOCALEs and
# newcomer where any are named
make_chroot() {
  local mirror settings options=() hooks=()
  mirror=$(tools/debian mirror)
  settings=$(tools/debian apt-settings)
  chroot_root=$CI_RUN_DIR/$1
  if [[ -n $settings ]]; then
    mapfile -t options <<<"$settings"
    options=("${options[@]/#/--aptopt=}")
  fi
  if (($# > 1)); then
    options+=(--include='sudo,locales')
    # The hooks' own $1 is the chroot; what they are given is in their environment.
    # shellcheck disable=SC2016
    hooks=(--customize-hook='printf "%s\n" $CI_CHROOT_LOCALES | sed "s/\.\(.*\)/.\1 \1/" >"$1/etc/locale.gen"'
      --customize-hook='chroot "$1" locale-gen'
      --customize-hook='chroot "$1" useradd --create-home --shell /bin/bash newcomer'
      --customize-hook='echo "newcomer ALL=(ALL) NOPASSWD: ALL" >"$1/etc/sudoers.d/newcomer"')
  fi
  # The chroots are thrown away with the run: dpkg need not sync every file it writes, and
  # man-db (which debhelper brings) need not index the manual pages at every install. The
  # package lists stay, for the chroot's first apt-get update.
  # shellcheck disable=SC2016 # the hook's own $1
  if ! CI_CHROOT_LOCALES="${*:2}" mmdebstrap --variant=minbase --dpkgopt=force-unsafe-io --skip=cleanup/apt/lists \
    --essential-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
    "${options[@]}" "${hooks[@]}" "$1" "$chroot_root" ${mirror:+"$mirror"} >"$chroot_root.log" 2>&1; then
    cat "$chroot_root.log" >&2
    echo ".ci/run: mmdebstrap of $1 failed" >&2
    return 1
  fi
}

home_of() { # home_of USER: the user's home folder in the chroot
  if [[ $1 == root ]]; then echo /root; else echo "/home/$1"; fi
}

# in_chroot USER COMMAND [LOCALE]: runs COMMAND there with bash, in a clean environment,
# in the language of LOCALE (C.UTF-8 by default)
in_chroot() {
  local home
  home=$(home_of "$1")
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  unshare --mount --propagation private -- bash -ec 'cd "$1"
    mount --bind . .
    cd "$1" # into the mount just made
    mount -t proc proc proc
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts dev/pts
    mount --bind dev/pts/ptmx dev/ptmx
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs dev/shm
    old=$(mktemp -d host.XXXXXX)
    pivot_root . "$old"
    umount --lazy "/$old"
    rmdir "/$old"
    exec env -i HOME="$2" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG="$3" su "$4" -c "$5"' \
    in_chroot "$chroot_root" "$home" "${3:-C.UTF-8}" "$1" "$2" </dev/null
}

# clone_into_chroot USER [FOLDER]: a clone of this one in the user's home (in times-table,
# or FOLDER), owned by them, as their home is. git refuses to read a repository that
# someone else owns unless a global or system setting says it is safe (Debian 12's git
# reads it from no -c), as root's run in a user's clone needs: a global setting of the
# chroot's own.
clone_into_chroot() {
  local home folder=${2:-times-table} settings=$chroot_root.gitconfig
  home=$(home_of "$1")
  printf '[safe]\n\tdirectory = %s\n\tdirectory = %s/.git\n' "$PWD" "$PWD" >"$settings"
  GIT_CONFIG_GLOBAL=$settings git clone --quiet "$PWD" "$chroot_root$home/$folder"
  chown -R "$(stat -c %u:%g "$chroot_root$home")" "$chroot_root$home/$folder"
}
