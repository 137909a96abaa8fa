#!/usr/bin/env python3
"""Writes the pages that bench/compare/open.sh opens.

    make_files.py [--crlf] DIR [MEGABYTES...]      (default: 20 200)

For each size: DIR/lines-<N>mb.html, HTML lines of about 60 characters,
ASCII only (UTF-8 declared in the first line).  Also DIR/lines-cyr-20mb.html
(the same lines with a Russian word in one line of four) and
DIR/minified-1mb.html (one line of 1 MB of markup, no line break but the
one after the declaration).  With --crlf, only the lines files, with CR LF
line ends: DIR/lines-crlf-<N>mb.html.  The text is the same on every run: the words
come from a fixed seed.
"""
import os
import random
import sys

HEAD = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>t</title></head><body>\n'
TAIL = '</body></html>\n'
WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
         "tempor incididunt ut labore et dolore magna aliqua enim ad minim veniam "
         "quis nostrud exercitation ullamco laboris nisi aliquip ex ea commodo").split()
RUSSIAN = "текст страница заголовок ссылка таблица строка абзац рисунок".split()
TAGS = ("p", "li", "td", "span", "div", "h2", "em", "b")
CLASSES = ("x", "note", "body", "item", "main", "cell")


def line(rng, cyrillic):
    tag = rng.choice(TAGS)
    parts = []
    target = rng.randint(16, 34)
    while len(" ".join(parts)) < target:
        parts.append(rng.choice(WORDS))
    if cyrillic and rng.random() < 0.25:
        parts.insert(rng.randrange(len(parts) + 1), rng.choice(RUSSIAN))
    text = " ".join(parts).capitalize()
    kind = rng.randrange(4)
    if kind == 0:
        return '<%s class="%s">%s, body %d</%s>\n' % (tag, rng.choice(CLASSES), text, rng.randint(0, 99999), tag)
    if kind == 1:
        return '  <a href="/page/%d.html" title="%s">%s</a>\n' % (rng.randint(0, 9999), rng.choice(WORDS), text[:30])
    if kind == 2:
        return '<%s id="n%d">%s</%s>\n' % (tag, rng.randint(0, 99999), text, tag)
    return '    <img src="img/%d.png" alt="%s" width="%d">\n' % (rng.randint(0, 9999), text[:24], rng.randint(10, 640))


def write_lines(path, size, cyrillic, newline="\n"):
    rng = random.Random(size * 2 + cyrillic)
    with open(path, "w", encoding="utf-8", newline=newline) as f:
        f.write(HEAD)
        written = len(HEAD)
        chunk = []
        while written < size - len(TAIL):
            s = line(rng, cyrillic)
            chunk.append(s)
            written += len(s.encode("utf-8")) + len(newline) - 1
            if len(chunk) == 4096:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write(TAIL)


def write_minified(path, size):
    rng = random.Random(7)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(HEAD)
        written = len(HEAD)
        while written < size:
            s = '<div class="a%d"><span>%s</span><b>%s</b></div>' % (
                rng.randrange(100), rng.choice(WORDS), rng.choice(WORDS))
            f.write(s)
            written += len(s)
        f.write("\n" + TAIL)


def main():
    args = sys.argv[1:]
    crlf = "--crlf" in args
    args = [a for a in args if a != "--crlf"]
    if not args:
        sys.exit(__doc__)
    out = args[0]
    os.makedirs(out, exist_ok=True)
    sizes = [int(a) for a in args[1:]] or [20, 200]
    if crlf:
        for mb in sizes:
            write_lines(os.path.join(out, "lines-crlf-%dmb.html" % mb), mb * 1000 * 1000, False, "\r\n")
        return
    for mb in sizes:
        write_lines(os.path.join(out, "lines-%dmb.html" % mb), mb * 1000 * 1000, False)
    write_lines(os.path.join(out, "lines-cyr-20mb.html"), 20 * 1000 * 1000, True)
    write_minified(os.path.join(out, "minified-1mb.html"), 1000 * 1000)


if __name__ == "__main__":
    main()
