#!/bin/sh
# Runs a test with windows on a display of its own. Under scripts/test, ctest
# hands each such test one display of QTHOST_DISPLAYS (the resource "display",
# ids d0, d1, ...), which no other test uses meanwhile. Run otherwise (plain
# ctest), the test waits for the lock of DISPLAY, so that tests with windows
# on one display still run one at a time.
if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" ] && [ -n "${QTHOST_DISPLAYS:-}" ]; then
  id=${CTEST_RESOURCE_GROUP_0_DISPLAY#id:d}
  id=${id%%,*}
  i=0
  for name in $QTHOST_DISPLAYS; do
    [ "$i" = "$id" ] && DISPLAY=$name && export DISPLAY
    i=$((i + 1))
  done
elif [ -n "${DISPLAY:-}" ]; then
  exec 9>"${TMPDIR:-/tmp}/qthost-display$(printf %s "$DISPLAY" | tr -c 'A-Za-z0-9.' _).lock"
  flock 9
fi
exec "$@"
