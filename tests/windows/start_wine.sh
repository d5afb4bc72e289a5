#!/bin/sh
# Makes the lane's Wine prefix ($WINEPREFIX) and starts its own wineserver, kept running for all
# the test programs until the wine.stop entry ends it (wineserver -k for this prefix only).
set -e
mkdir -p "$WINEPREFIX"
# A server of this prefix left by an interrupted run goes first.
wineserver -k 2>/dev/null || true
# Both detached from the output, which ctest reads until every writer has closed it: the server
# and the prefix's own services stay running.
wineserver -p </dev/null >/dev/null 2>&1
if ! wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log" >&2
  exit 1
fi
