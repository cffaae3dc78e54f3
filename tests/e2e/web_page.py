#!/usr/bin/env python3
"""The web page of the lists for callers in a real headless Chromium: the
search by name and by description, ?q=, the count, sorting by a click on a
column header, the rows drawn as the list scrolls, descriptions with markup
shown as text, box characters, links, and a page from disk that asks
nothing of the network.

    web_page.py <koram binary>

The pages are written by make_web_sample, built beside the program, and by
the program's own --export=html over the demo BBS of make_demo.
"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import cdp  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def expect_eq(got, want, what):
    check(got == want, "%s: expected %r, got %r" % (what, want, got))


def rows(page, column):
    """The texts of one column of the entry rows drawn."""
    return page.value("[...document.querySelectorAll('tr.entry td.%s')].map(c => c.textContent)"
                      % column)


def count(page):
    return page.value("document.getElementById('count').textContent")


def sample(program_dir, target, entries, prefix=None):
    args = [os.path.join(program_dir, "make_web_sample"), target, str(entries)]
    if prefix:
        args.append(prefix)
    subprocess.run(args, check=True)


SAMPLE_NAMES = ["PKZ204G.EXE", "XSS.ZIP", "BOXES.ZIP", "COMPR103.ZIP", "NODATE.TXT", "A B&C.TXT"]


def test_sample(browser, web, total):
    url = "file://" + web + "/index.html"
    page = browser.new_page()
    page.open(url)

    # --- everything, a screenful drawn ---------------------------------------
    expect_eq(count(page), str(total), "the count of every entry")
    drawn = len(rows(page, "name"))
    check(0 < drawn < 200, "only the rows in view are drawn (%d of %d)" % (drawn, total))
    expect_eq(rows(page, "name")[:6], SAMPLE_NAMES, "the first area's entries in list order")
    expect_eq(page.value("document.querySelector('tr.area').textContent"),
              "Area 1  Samples  (6 files, 208,479 bytes)", "the first area's heading")
    expect_eq(rows(page, "size")[:4], ["202,574", "1,234", "4,567", "OFFLINE"], "the sizes")
    expect_eq(rows(page, "date")[:5], ["1993-02-01", "1995-06-30", "2001-12-24", "1992-11-25", ""],
              "the dates")

    # --- markup in a description is text --------------------------------------
    descriptions = rows(page, "description")
    expect_eq(descriptions[1], "<script>document.title='owned'</script>\n</script><!-- <b>bold</b>",
              "a description with markup")
    expect_eq(page.value("document.title"), "File areas", "the title after the markup")
    expect_eq(page.value("document.querySelectorAll('tbody script, tbody b').length"), 0,
              "elements made from a description")
    # --- CP437 ----------------------------------------------------------------
    expect_eq(descriptions[2], "\u2554\u2550\u2550\u2557 \u2588\u2588\u2593\u2592\u2591\n"
              "\u255a\u2550\u2550\u255d caf\u00e9", "box and block characters")
    expect_eq(descriptions[0], "PKZIP 2.04g, the archiver\nSecond line of it",
              "a description of two lines")
    expect_eq(page.value("document.querySelectorAll('tbody a').length"), 0,
              "links without a URL prefix")

    # --- typing a search ------------------------------------------------------
    page.value("document.getElementById('q').focus()")
    page.type_text("pKzIp")
    expect_eq(count(page), "1", "the count for a name typed in mixed case")
    expect_eq(rows(page, "name"), ["PKZ204G.EXE"], "the entries found by name")
    page.value("(() => { const q = document.getElementById('q'); q.select(); })()")
    page.type_text("ZEBRA")
    expect_eq(count(page), "1", "the count for a word of a description")
    expect_eq(rows(page, "name"), ["NODATE.TXT"], "the entries found by description")
    page.value("document.getElementById('q').select()")
    page.type_text("second line")
    # PKZ204G.EXE's second line, and every third generated entry.
    want = 1 + len(range(0, total - 6, 3))
    expect_eq(count(page), str(want), "the count across all areas")
    page.value("document.getElementById('q').select()")
    page.type_text("no such words")
    expect_eq(count(page), "0", "the count when nothing matches")
    check(page.value("!document.getElementById('empty').hidden"), "the note that nothing matches")
    expect_eq(rows(page, "name"), [], "no rows when nothing matches")

    # --- ?q= --------------------------------------------------------------------
    page.open(url + "?q=program%2017%2C")
    expect_eq(page.value("document.getElementById('q').value"), "program 17,", "the box from ?q=")
    expect_eq(count(page), "1", "the count from ?q=")
    expect_eq(rows(page, "name"), ["F0000017.ZIP"], "the entries from ?q=")

    # --- sorting by a click on a column header ------------------------------
    page.open(url)
    page.click("th[data-key=name]")
    expect_eq(page.value("document.querySelector('th[data-key=name]').getAttribute('aria-sort')"),
              "ascending", "the name header after a click")
    expect_eq(rows(page, "name")[:6], sorted(SAMPLE_NAMES), "sorted by name")
    expect_eq(page.value("document.querySelectorAll('tr.area')[1].textContent.slice(0, 7)"),
              "Area 2 ", "areas kept apart in a sort")
    page.click("th[data-key=name]")
    expect_eq(rows(page, "name")[:6], sorted(SAMPLE_NAMES, reverse=True), "sorted by name down")
    page.click("th[data-key=size]")
    expect_eq(rows(page, "size")[:6], ["5", "99", "1,234", "4,567", "202,574", "OFFLINE"],
              "sorted by size, OFFLINE last")
    page.click("th[data-key=date]")
    page.click("th[data-key=date]")
    expect_eq(rows(page, "date")[:6],
              ["2024-01-02", "2001-12-24", "1995-06-30", "1993-02-01", "1992-11-25", ""],
              "sorted by date down, no date last")
    expect_eq(page.value("document.querySelector('th[data-key=size]').getAttribute('aria-sort')"),
              "none", "the size header when the date sorts")
    # A search keeps the order.
    page.value("document.getElementById('q').focus()")
    page.type_text(".zip")
    expect_eq(rows(page, "name")[:3], ["BOXES.ZIP", "XSS.ZIP", "COMPR103.ZIP"],
              "a search in the order chosen")

    # --- scrolling draws the rows further down --------------------------------
    page.open(url)
    page.value("window.scrollTo(0, document.documentElement.scrollHeight)")
    page.settle()
    names = rows(page, "name")
    check(len(names) < 200, "only the rows in view are drawn at the bottom")
    last = max(i for i in range(total - 6) if i % 20 == 19)
    expect_eq(names[-1:], ["F%07d.ZIP" % last], "the last row at the bottom")
    in_view = page.value(
        "(() => { const r = [...document.querySelectorAll('tr.entry')].pop()"
        ".getBoundingClientRect(); return r.bottom <= innerHeight + 1 && r.top >= 0; })()")
    check(in_view, "the last row is in view at the bottom")

    # --- nothing asked of the network ---------------------------------------
    page.note_requests()
    outside = [u for u in page.requests if not u.startswith(("file:", "about:", "data:"))]
    expect_eq(outside, [], "requests that are not files")
    check(any(u.endswith("/entries.js") for u in page.requests), "entries.js was read")
    for name in ("index.html", "entries.js"):
        with open(os.path.join(web, name), encoding="utf-8") as f:
            text = f.read()
        check("http:" not in text and "https:" not in text, "no http(s) address in " + name)


def test_links(browser, web):
    page = browser.new_page()
    page.open("file://" + web + "/index.html")
    links = page.value("[...document.querySelectorAll('tr.entry td.name a')]"
                       ".map(a => [a.textContent, a.getAttribute('href')])")
    base = "https://bbs.example/files/KO/FILES/SAMPLES/"
    expect_eq(links[0], ["PKZ204G.EXE", base + "PKZ204G.EXE"], "a name's link")
    expect_eq(links[5], ["A B&C.TXT", base + "A%20B%26C.TXT"], "a link with its name encoded")


def test_export(browser, program, tmp):
    """The program's own --export=html over the demo BBS shows what its
    --export=json gives."""
    make_demo = os.path.join(os.path.dirname(program), "make_demo")
    demo, work = os.path.join(tmp, "bbs"), os.path.join(tmp, "work")
    subprocess.run([make_demo, demo, work], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ, KORAM_DRIVES="C=%s/c;D=%s/cdrom" % (demo, demo))
    site = os.path.join(tmp, "site")
    run = subprocess.run([program, "--export=html", "--output=" + site,
                          "--url-prefix=https://bbs.example/dl"], cwd=work, env=env,
                         capture_output=True, text=True)
    expect_eq(run.returncode, 0, "the exit code of --export=html (%s)" % run.stderr.strip())
    expect_eq(sorted(os.listdir(site)), ["entries.js", "index.html"], "the files written")
    run = subprocess.run([program, "--export=json", "--output=-"], cwd=work, env=env,
                         capture_output=True)
    expect_eq(run.returncode, 0, "the exit code of --export=json")
    areas = json.loads(run.stdout.decode("utf-8"))["areas"]
    check(areas and areas[0]["entries"], "the demo's first area has entries")
    page = browser.new_page()
    page.open("file://" + site + "/index.html")
    expect_eq(count(page), str(sum(len(a["entries"]) for a in areas)), "the count of the export")
    first = areas[0]
    shown = page.value("[...document.querySelectorAll('tr.entry')]"
                       ".filter(r => r.getBoundingClientRect().top < innerHeight).length")
    expect_eq(rows(page, "name")[:shown], [e["name"] for e in first["entries"]][:shown],
              "the first area's names")
    expect_eq(rows(page, "description")[0], "\n".join(first["entries"][0]["description"]),
              "the first description")
    directory = first["directory"][2:].strip("\\").replace("\\", "/")
    expect_eq(page.value("document.querySelector('tr.entry a').getAttribute('href')"),
              "https://bbs.example/dl/%s/%s" % (directory, first["entries"][0]["name"]),
              "the first name's link")


def main():
    program_dir = os.path.dirname(os.path.abspath(sys.argv[1]))
    if cdp.find_chromium() is None:
        print("SKIP: chromium is missing (tools/setup.sh installs it)")
        return 77
    with tempfile.TemporaryDirectory(prefix="koram-e2e-web.") as tmp:
        web = os.path.join(tmp, "web")
        linked = os.path.join(tmp, "linked")
        generated = 300
        sample(program_dir, web, generated)
        sample(program_dir, linked, 0, "https://bbs.example/files")
        with cdp.Browser() as browser:
            test_sample(browser, web, 6 + generated)
            test_links(browser, linked)
            test_export(browser, os.path.abspath(sys.argv[1]), tmp)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("web page: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
