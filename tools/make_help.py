#!/usr/bin/env python3
"""Builds the help file pair KORAM.HLP / KORAM.NDX from data/help.txt.

KORAM.HLP holds the topics one after another. Each row of a page is one line;
a line ".cp" ends a page and a line "*END*" ends the topic. KORAM.NDX holds a
pair of lines per topic: the topic as the program asks for it ("%view%"), then
the decimal byte offset in KORAM.HLP of the topic's first row. Both files use
CR LF line ends.

The source format is described at the top of data/help.txt. Every limit of the
help window and of the index is checked here; nothing is written when a check
fails.

  python3 tools/make_help.py            write data/KORAM.HLP and data/KORAM.NDX
  python3 tools/make_help.py --check    only verify that they are up to date
"""

import argparse
import os
import sys

# The topics the program asks for, and nothing else.
TOPICS = [
    "%global functions%",
    "%area functions%",
    "%ltext search%",
    "%view%",
    "%cfg options%",
    "%cfg_options%",
    "%colors%",
    "%editor%",
    "%copy file%",
    "%copy tagged%",
    "%rename file%",
    "%edit%",
]

MAX_ROWS = 20          # help window height
MAX_COLS = 50          # help window width; longer lines would be split
MAX_TOPICS = 255       # topic table of the help facility
MAX_TOPIC_LINE = 24    # a topic line with its line end
EOL = b"\r\n"


class HelpError(Exception):
    pass


def parse(text, source_name):
    """Returns [(topic, [page, ...])], a page being a list of rows."""
    topics = []
    pages = None
    for number, raw in enumerate(text.split("\n"), start=1):
        where = f"{source_name}:{number}"
        line = raw.rstrip("\r").rstrip(" ")
        if line.startswith("@#"):
            continue
        if line.startswith("@topic "):
            name = line[len("@topic "):]
            pages = [[]]
            topics.append((name, pages, where))
            continue
        if line == "@page":
            if pages is None:
                raise HelpError(f"{where}: @page outside a topic")
            pages.append([])
            continue
        if line.startswith("@"):
            raise HelpError(f"{where}: unknown directive {line!r}")
        if pages is None:
            if line:
                raise HelpError(f"{where}: text before the first @topic")
            continue
        bad = [c for c in line if not (32 <= ord(c) <= 126)]
        if bad:
            raise HelpError(f"{where}: character {bad[0]!r} is not plain printable ASCII")
        if len(line) > MAX_COLS:
            raise HelpError(f"{where}: row of {len(line)} characters, at most {MAX_COLS} fit")
        # The reader takes these as page and topic ends, not as text.
        if line.startswith(".cp") or line.startswith("*END*"):
            raise HelpError(f"{where}: a row may not begin with {line[:5]!r}")
        pages[-1].append(line)

    result = []
    for name, pages, where in topics:
        trimmed = []
        for index, rows in enumerate(pages, start=1):
            while rows and not rows[0]:
                rows.pop(0)
            while rows and not rows[-1]:
                rows.pop()
            if not rows:
                raise HelpError(f"{where}: page {index} of {name} is empty")
            if len(rows) > MAX_ROWS:
                raise HelpError(
                    f"{where}: page {index} of {name} has {len(rows)} rows, at most {MAX_ROWS} fit")
            trimmed.append(rows)
        result.append((name, trimmed))
    return result


def check_topics(topics):
    names = [name for name, _ in topics]
    for name in names:
        if name not in TOPICS:
            raise HelpError(f"topic {name!r} is not one the program asks for")
        if len(name.encode("ascii")) + len(EOL) > MAX_TOPIC_LINE:
            raise HelpError(f"topic line {name!r} is longer than {MAX_TOPIC_LINE} characters")
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise HelpError(f"topics given twice: {', '.join(duplicates)}")
    missing = [t for t in TOPICS if t not in names]
    if missing:
        raise HelpError(f"topics missing: {', '.join(missing)}")
    if len(names) > MAX_TOPICS:
        raise HelpError(f"{len(names)} topics, at most {MAX_TOPICS} are read")
    # The help facility shows the first entry that begins with the requested
    # topic, so no entry may stand before the one that was asked for.
    for wanted in TOPICS:
        first = next(n for n in names if n.startswith(wanted))
        if first != wanted:
            raise HelpError(f"a request for {wanted!r} would show {first!r}")


def build(topics):
    hlp = bytearray()
    ndx = bytearray()
    for name, pages in topics:
        ndx += name.encode("ascii") + EOL + str(len(hlp)).encode("ascii") + EOL
        for index, rows in enumerate(pages):
            if index:
                hlp += b".cp" + EOL
            for row in rows:
                hlp += row.encode("ascii") + EOL
        hlp += b"*END*" + EOL
    return bytes(hlp), bytes(ndx)


def verify(hlp, ndx, topics):
    """Reads the built pair back the way the help facility does."""
    lines = ndx.split(EOL)
    if lines[-1] != b"":
        raise HelpError("KORAM.NDX does not end with a line end")
    pairs = list(zip(lines[0:-1:2], lines[1:-1:2]))
    if [p[0].decode() for p in pairs] != [name for name, _ in topics]:
        raise HelpError("KORAM.NDX does not list the topics in order")
    for (topic, offset), (name, pages) in zip(pairs, topics):
        start = int(offset)
        if start and hlp[start - 1:start] != b"\n":
            raise HelpError(f"offset of {name} is not at the start of a line")
        rest = hlp[start:].split(EOL)
        end = rest.index(b"*END*")
        got = [[]]
        for row in rest[:end]:
            if row == b".cp":
                got.append([])
            else:
                got[-1].append(row.decode("ascii"))
        if got != pages:
            raise HelpError(f"KORAM.HLP does not read back {name} as written")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(os.path.dirname(here), "data")
    parser = argparse.ArgumentParser(description="Build KORAM.HLP and KORAM.NDX.")
    parser.add_argument("--source", default=os.path.join(data, "help.txt"))
    parser.add_argument("--out-dir", default=data)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files on disk instead of writing them")
    args = parser.parse_args(argv)

    try:
        with open(args.source, encoding="ascii", newline="") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        print(f"make_help: cannot read {args.source}: {e}", file=sys.stderr)
        return 1
    try:
        topics = parse(text, os.path.basename(args.source))
        check_topics(topics)
        hlp, ndx = build(topics)
        verify(hlp, ndx, topics)
    except HelpError as e:
        print(f"make_help: {e}", file=sys.stderr)
        return 1

    outputs = [(os.path.join(args.out_dir, "KORAM.HLP"), hlp),
               (os.path.join(args.out_dir, "KORAM.NDX"), ndx)]
    if args.check:
        stale = []
        for path, content in outputs:
            try:
                with open(path, "rb") as f:
                    if f.read() != content:
                        stale.append(path)
            except OSError:
                stale.append(path)
        for path in stale:
            print(f"make_help: {path} is not up to date; run tools/make_help.py", file=sys.stderr)
        return 1 if stale else 0

    for path, content in outputs:
        temp = path + ".tmp"
        try:
            with open(temp, "wb") as f:
                f.write(content)
            os.replace(temp, path)
        except OSError as e:
            print(f"make_help: cannot write {path}: {e}", file=sys.stderr)
            return 1
    pages = sum(len(p) for _, p in topics)
    print(f"make_help: {len(topics)} topics, {pages} pages, {len(hlp)} bytes of text")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
