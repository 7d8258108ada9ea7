# The standard-user set-up of the tests: an unprivileged account that runs
# the program, with a Wine prefix of its own whose drive_c belongs to root
# (mode 755). As on Windows, where the root of drive C takes no new file
# from a standard user, the program cannot write at C:\ there, while the
# profile below drive_c/users stays the account's own.
# Sourced after lib.sh, not run.

TAVRIN_USER="${TAVRIN_USER:-tavrin-user}"

# Decides whether the set-up can be made and where; exports TAVRIN_USER and
# TAVRIN_USER_PREFIX, or TAVRIN_USER_SKIP with the reason it cannot. Makes
# the account when it is missing.
tavrin_standard_user_plan() {
  export TAVRIN_USER
  unset TAVRIN_USER_PREFIX TAVRIN_USER_SKIP
  TAVRIN_USER_SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      TAVRIN_USER_SUDO="sudo -n"
    else
      export TAVRIN_USER_SKIP="neither root nor password-less sudo: no account can be made to run the program as a standard user"
      tavrin_log "standard-user tests skipped: $TAVRIN_USER_SKIP"
      return 0
    fi
  fi
  if ! id -u "$TAVRIN_USER" >/dev/null 2>&1; then
    tavrin_log "creating the unprivileged account $TAVRIN_USER"
    # Another checkout's run may make it at the same moment.
    $TAVRIN_USER_SUDO useradd --create-home --user-group --shell /usr/sbin/nologin "$TAVRIN_USER" ||
      id -u "$TAVRIN_USER" >/dev/null
  fi
  local home
  home="$(getent passwd "$TAVRIN_USER" | cut -d: -f6)"
  # One prefix per build folder, so that checkouts test side by side; below
  # the account's home, which it can reach whatever the build folder's rights.
  export TAVRIN_USER_PREFIX="$home/wine-$(printf '%s' "$TAVRIN_BUILD_DIR" | sha1sum | cut -c1-12)"
}

# A command run by the account in its prefix, detached from our streams.
tavrin_as_user() {
  local home
  home="$(getent passwd "$TAVRIN_USER" | cut -d: -f6)"
  $TAVRIN_USER_SUDO runuser -u "$TAVRIN_USER" -- env -u XAUTHORITY HOME="$home" USER="$TAVRIN_USER" \
    LOGNAME="$TAVRIN_USER" WINEPREFIX="$TAVRIN_USER_PREFIX" WINEARCH="$WINEARCH" WINEDEBUG="$WINEDEBUG" \
    DISPLAY="$DISPLAY" LANG="$LANG" "$@" </dev/null >/dev/null 2>&1
}

# Makes the account's prefix anew, with its wineserver and services running.
# Needs the display (tavrin_display) and the plan.
tavrin_standard_user_prefix() {
  [ -n "${TAVRIN_USER_PREFIX:-}" ] || return 0
  # The account reaches the display by its name, whatever the display's cookie.
  if command -v xhost >/dev/null 2>&1; then
    xhost "+SI:localuser:$TAVRIN_USER" >/dev/null 2>&1 || tavrin_log "xhost could not grant $TAVRIN_USER the display"
  fi
  tavrin_as_user wineserver -k || true
  $TAVRIN_USER_SUDO rm -rf "$TAVRIN_USER_PREFIX"
  tavrin_log "preparing the standard user's Wine prefix $TAVRIN_USER_PREFIX"
  tavrin_as_user wineserver -p || true
  tavrin_as_user wineboot -i || true
  tavrin_as_user wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f || true
  tavrin_as_user wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS PGothic' /t REG_SZ /d IPAPGothic /f || true
  $TAVRIN_USER_SUDO chown root:root "$TAVRIN_USER_PREFIX/drive_c"
  $TAVRIN_USER_SUDO chmod 755 "$TAVRIN_USER_PREFIX/drive_c"
  tavrin_as_user wineboot || true
}

# Ends the account's wineserver (and with it the programs of its prefix).
tavrin_standard_user_stop() {
  [ -n "${TAVRIN_USER_PREFIX:-}" ] || return 0
  tavrin_as_user wineserver -k || true
}
