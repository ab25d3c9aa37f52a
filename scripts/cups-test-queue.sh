#!/usr/bin/env bash
# A real CUPS print queue that writes PDF files (cups-pdf), for the printing tests: the toolkit's print dialog
# behaves on such a queue as on an office printer, which a file printer does not show.
#   scripts/cups-test-queue.sh start   → prints the queue's name for PIAOANTONG_TEST_CUPS_QUEUE, or nothing
#                                        (with the reason on standard error) where no queue can be had
#   scripts/cups-test-queue.sh stop    → removes the queue again
# Starting the CUPS scheduler and adding a queue need root, as CI has; elsewhere a running scheduler that
# already has the queue is used, and otherwise the tests that need it say so and are skipped.
set -uo pipefail
queue=${PIAOANTONG_CUPS_QUEUE:-PiaoantongTestPDF}
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
export LC_ALL=C

scheduler_runs() { lpstat -r 2>/dev/null | grep -q "is running"; }

case "${1:-}" in
start)
  if ! command -v cupsd >/dev/null 2>&1 || [ ! -f "$ppd" ]; then
    echo "cups-test-queue: CUPS or cups-pdf is not installed; the print queue tests are skipped" >&2
    exit 0
  fi
  if ! scheduler_runs; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "cups-test-queue: the CUPS scheduler is not running and only root can start it; the print queue tests are skipped" >&2
      exit 0
    fi
    # No service manager in a container: the scheduler is started as it would start itself.
    cupsd
    for _ in $(seq 1 50); do scheduler_runs && break; sleep 0.2; done
  fi
  if ! lpstat -p "$queue" >/dev/null 2>&1; then
    if ! lpadmin -p "$queue" -v cups-pdf:/ -E -P "$ppd" >/dev/null 2>&1; then
      echo "cups-test-queue: could not add the queue $queue (root or the lpadmin group is needed); the print queue tests are skipped" >&2
      exit 0
    fi
  fi
  echo "$queue"
  ;;
stop)
  lpadmin -x "$queue" >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
