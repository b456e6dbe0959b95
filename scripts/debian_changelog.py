#!/usr/bin/env python3
"""Writes the Debian changelog of a package (gzip -9n) from CHANGELOG.md.

Usage: debian_changelog.py CHANGELOG_MD VERSION MAINTAINER OUTPUT_GZ

Each "## VERSION - YYYY-MM-DD" section of CHANGELOG.md becomes one entry,
newest first, its bullets the entry's items. VERSION (the project's) must be
the newest section, so a release cannot leave its changelog behind."""

import datetime
import gzip
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")


def sections(text):
    """(version, date, [item text]) per section, in file order."""
    found = []
    item = None
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading.group(1), heading.group(2), []))
            item = None
        elif not found or line.startswith("#"):
            item = None
        elif line.startswith("- "):
            item = [line[2:].strip()]
            found[-1][2].append(item)
        elif line.startswith("  ") and item is not None:
            item.append(line.strip())
        else:
            item = None
    return [(v, d, [" ".join(i) for i in items]) for v, d, items in found]


def entry(package, version, date, items, maintainer):
    when = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    lines = [f"{package} ({version}) unstable; urgency=medium", ""]
    for item in items or ["Release " + version + "."]:
        plain = item.replace("`", "")
        lines += textwrap.wrap(plain, 78, initial_indent="  * ", subsequent_indent="    ",
                               break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {when.strftime('%a, %d %b %Y %H:%M:%S +0000')}", ""]
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__.splitlines()[2] + "\n")
        return 2
    source, version, maintainer, output = argv[1:]
    with open(source, encoding="utf-8") as f:
        found = sections(f.read())
    if not found or found[0][0] != version:
        newest = found[0][0] if found else "none"
        sys.stderr.write(f"debian_changelog.py: the newest section of {source} is {newest}, "
                         f"the project's version {version}: add a '## {version} - DATE' section\n")
        return 1
    text = "".join(entry("kivo", v, d, items, maintainer) for v, d, items in found)
    with open(output, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
            f.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
