#!/usr/bin/env python3
"""Measures the web page of the lists for callers with 100,000 entries in a
headless Chromium: how soon the page paints and has its list drawn, and how
long each key typed into the search box takes until the filtered list is on
the screen.

    bench/web_page_bench.py <build dir> [runs] [entries]

The page is written by make_web_sample of the build (areas of made-up
entries). Each run loads the page afresh and types "version 3" (which
matches nearly every entry at first, then fewer) and, after clearing the
box, "program 12" one key at a time. A key's time is from the input event
to the end of the frame that shows its result (two animation frames), so it
includes the wait for the next frame. Prints the median and the spread of
each measure over all runs.
"""

import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e", "lib"))
import cdp  # noqa: E402

# One key in the page: the box gets its new text and the input event, as
# typing gives them; answers the milliseconds until the frame after the
# one that drew the result, and those the handler itself took.
KEY = """(text => new Promise(done => {
  const q = document.getElementById('q');
  const t0 = performance.now();
  q.value = text;
  q.dispatchEvent(new Event('input', {bubbles: true}));
  const handled = performance.now() - t0;
  requestAnimationFrame(() => requestAnimationFrame(() =>
    done([performance.now() - t0, handled, document.getElementById('count').textContent])));
}))(%s)"""


def spread(values):
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
    return "median %7.1f ms  min %7.1f  p90 %7.1f  max %7.1f  (n=%d)" % (
        statistics.median(values), values[0], p90, values[-1], len(values))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    entries = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    if cdp.find_chromium() is None:
        print("chromium is missing (tools/setup.sh installs it)", file=sys.stderr)
        return 1
    paint, loaded, ready, keys, handlers = [], [], [], [], []
    with tempfile.TemporaryDirectory(prefix="koram-web-bench.") as tmp:
        web = os.path.join(tmp, "web")
        subprocess.run([os.path.join(build, "make_web_sample"), web, str(entries)], check=True)
        size = os.path.getsize(os.path.join(web, "entries.js"))
        print("%d entries, entries.js %.1f MB, %d runs" % (entries + 6, size / 1e6, runs))
        url = "file://" + web + "/index.html"
        with cdp.Browser() as browser:
            for run in range(runs):
                page = browser.new_page()
                page.open(url)
                fcp = page.value("performance.getEntriesByName('first-contentful-paint')"
                                 ".map(e => e.startTime)[0]")
                drawn = page.value("performance.getEntriesByName('koram-ready')[0].startTime")
                parsed = page.value("performance.getEntriesByName('koram-data')[0].startTime")
                loaded.append(parsed)
                paint.append(fcp)
                ready.append(drawn)
                # The search's own index is made after the first frame.
                page.value("new Promise(r => setTimeout(r, 500))")
                for word in ("version 3", "program 12"):
                    page.value(KEY % '""')
                    for i in range(1, len(word) + 1):
                        total, handled, count = page.value(KEY % ('"%s"' % word[:i]))
                        keys.append(total)
                        handlers.append(handled)
                page.send("Page.close")
                print("run %d: first paint %.0f ms, entries.js read and run %.0f ms,"
                      " list drawn %.0f ms, last count %s" % (run + 1, fcp, parsed, drawn, count))
    print("first contentful paint  " + spread(paint))
    print("entries.js read and run " + spread(loaded))
    print("list drawn (from start) " + spread(ready))
    print("key to frame shown      " + spread(keys))
    print("key handler alone       " + spread(handlers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
