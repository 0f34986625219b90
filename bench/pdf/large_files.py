#!/usr/bin/env python3
"""Half-gigabyte PDF files for measuring what a save holds in memory, each of one shape that makes a writer hold
a lot: five pictures of 100 MB each stored unfiltered (noise, which does not shrink); 100,000 pages of 5 KB of
unfiltered text each (200,000 objects); 1,000 pages of a 500 KB Flate picture each; 2,000 pages of 250 KB of
unfiltered text each; and, where it is installed, the ReportLab user guide (python-reportlab-doc) repeated to
500 MB. Keep them out of the repository (in /tmp, say), and measure a save with bench/pdf/save_memory.sh, or
one side at a time with bench_pdf_peak_tool:

    bench/pdf/large_files.py /tmp/large
    build/bench/pdf/bench_pdf_peak_tool build/bench/pdf/bench_pdf_save_tool /tmp/large/pictures.pdf /tmp/out.pdf
    build/bench/pdf/bench_pdf_peak_tool mutool clean -gz /tmp/large/pictures.pdf /tmp/out.pdf

usage: large_files.py FOLDER
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

MANUAL = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"


class Writer:
    def __init__(self, path):
        self.file = open(path, 'wb')
        self.offsets = {}
        self.file.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")

    def object(self, number, body, stream=None):
        self.offsets[number] = self.file.tell()
        self.file.write(b"%d 0 obj\n" % number + body)
        if stream is not None:
            self.file.write(b"\nstream\n")
            for part in stream:
                self.file.write(part)
            self.file.write(b"\nendstream")
        self.file.write(b"\nendobj\n")

    def close_pages(self, pages):
        self.object(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        kids = b" ".join(b"%d 0 R" % p for p in pages)
        self.object(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(pages), kids))
        self.close(1)

    # Ends the file with a table of every object written, and a trailer naming `root` and `entries`.
    def close(self, root, entries=b""):
        size = max(self.offsets) + 1
        xref = self.file.tell()
        self.file.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for n in range(1, size):
            if n in self.offsets:
                self.file.write(b"%010d 00000 n \n" % self.offsets[n])
            else:
                self.file.write(b"0000000000 00000 f \n")
        self.file.write(b"trailer\n<< /Size %d /Root %d 0 R%s >>\nstartxref\n%d\n%%%%EOF\n"
                        % (size, root, entries, xref))
        self.file.close()


def page(w, number, contents, resources):
    w.object(number, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources %s >>"
             % (contents, resources))


def pictures(path, rnd):
    w, pages, side = Writer(path), [], 5800
    size = side * side * 3
    noise = bytes(rnd.getrandbits(8) for _ in range(1 << 16))
    for p in range(5):
        n = 3 + 3 * p
        w.object(n, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                 b"/BitsPerComponent 8 /Length %d >>" % (side, side, size),
                 (noise[:min(len(noise), size - at)] for at in range(0, size, len(noise))))
        content = b"q 500 0 0 500 50 50 cm /Im0 Do Q"
        w.object(n + 1, b"<< /Length %d >>" % len(content), [content])
        page(w, n + 2, n + 1, b"<< /XObject << /Im0 %d 0 R >> >>" % n)
        pages.append(n + 2)
    w.close_pages(pages)


def text_pages(path):
    w, pages = Writer(path), []
    w.object(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    line = b"BT /F1 10 Tf 20 %d Td (The quick brown fox jumps over the lazy dog again and again) Tj ET\n"
    content = b"".join(line % (20 + 12 * i) for i in range(55))
    for p in range(100000):
        n = 4 + 2 * p
        w.object(n, b"<< /Length %d >>" % len(content), [content])
        page(w, n + 1, n, b"<< /Font << /F1 3 0 R >> >>")
        pages.append(n + 1)
    w.close_pages(pages)


def flate_pictures(path, rnd):
    w, pages = Writer(path), []
    data = zlib.compress(bytes(rnd.getrandbits(8) for _ in range(300 * 560 * 3)), 1)
    for p in range(1000):
        n = 3 + 3 * p
        w.object(n, b"<< /Type /XObject /Subtype /Image /Width 300 /Height 560 /ColorSpace /DeviceRGB "
                 b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>" % len(data), [data])
        content = b"q 300 0 0 560 50 50 cm /Im0 Do Q"
        w.object(n + 1, b"<< /Length %d >>" % len(content), [content])
        page(w, n + 2, n + 1, b"<< /XObject << /Im0 %d 0 R >> >>" % n)
        pages.append(n + 2)
    w.close_pages(pages)


def mid_size_pages(path, rnd):
    w, pages = Writer(path), []
    w.object(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    words = [b"quick", b"brown", b"fox", b"jumps", b"over", b"the", b"lazy", b"dog", b"again", b"and"]
    for p in range(2000):
        n = 4 + 2 * p
        lines, size = [], 0
        while size < 250 * 1024:
            text = b" ".join(rnd.choice(words) for _ in range(12))
            line = b"BT /F1 10 Tf %d %d Td (%s) Tj ET\n" % (rnd.randrange(20, 400), rnd.randrange(20, 760), text)
            lines.append(line)
            size += len(line)
        content = b"".join(lines)
        w.object(n, b"<< /Length %d >>" % len(content), [content])
        page(w, n + 1, n, b"<< /Font << /F1 3 0 R >> >>")
        pages.append(n + 1)
    w.close_pages(pages)


# The manual repeated to 500 MB, each repetition's objects numbered anew. qpdf would join the repetitions
# itself, holding all of them in memory (over 12 GB for 500 MB of the R reference): here its plain rewriting
# of the manual, without object streams, is copied again and again with its object numbers moved on, and a
# page tree is put over the repetitions' own. The first repetition's catalog (its outline and names) is the
# file's.
def repeated_manual(path):
    if not os.path.exists(MANUAL) or not shutil.which("qpdf"):
        print("skipped %s: needs %s (python-reportlab-doc) and qpdf" % (path, MANUAL))
        return
    with tempfile.TemporaryDirectory() as folder:
        plain = os.path.join(folder, "plain.pdf")
        subprocess.run(["qpdf", "--object-streams=disable", MANUAL, plain], check=True)
        with open(plain, "rb") as f:
            data = f.read()
    table = data.rindex(b"\nxref\n") + 1
    trailer = data[data.index(b"trailer", table):]
    lines = data[table:].split(b"\n")
    size = int(lines[1].split()[1])
    offsets = [int(line[:10]) for line in lines[2:2 + size]]
    root = int(re.search(rb"/Root (\d+) 0 R", trailer).group(1))
    info = re.search(rb"/Info (\d+) 0 R", trailer)
    ends = sorted(o for o in offsets[1:] if o > 0) + [table]
    following = dict(zip(ends, ends[1:]))
    objects = {n: data[o:following[o]] for n, o in enumerate(offsets) if n > 0 and o > 0}
    pages_root = int(re.search(rb"/Pages (\d+) 0 R", objects[root]).group(1))
    count = int(re.search(rb"/Count (\d+)", objects[pages_root]).group(1))
    times = (500 * 1000 * 1000) // len(data) + 1
    tree = times * (size - 1) + 1

    def moved(text, shift):
        text = re.sub(rb"(\d+) (\d+) R\b", lambda m: b"%d %s R" % (int(m.group(1)) + shift, m.group(2))
                      if 0 < int(m.group(1)) < size else m.group(0), text)
        return re.sub(rb"^(\d+) ", lambda m: b"%d " % (int(m.group(1)) + shift), text, count=1)

    w = Writer(path)
    for k in range(times):
        shift = k * (size - 1)
        for n, text in objects.items():
            body = re.search(rb">>\s*stream\r?\n", text)
            head, rest = (text[:body.end()], text[body.end():]) if body else (text, b"")
            head = moved(head, shift)
            if n == pages_root:
                head = head.replace(b"<<", b"<< /Parent %d 0 R" % tree, 1)
            if n == root:
                if k > 0:
                    continue
                head = re.sub(rb"/Pages \d+ 0 R", b"/Pages %d 0 R" % tree, head)
            w.offsets[n + shift] = w.file.tell()
            w.file.write(head + rest)
    kids = b" ".join(b"%d 0 R" % (pages_root + k * (size - 1)) for k in range(times))
    w.object(tree, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (times * count, kids))
    w.close(root, b" /Info %d 0 R" % int(info.group(1)) if info else b"")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(1)
    pictures(os.path.join(folder, "pictures.pdf"), rnd)
    text_pages(os.path.join(folder, "pages.pdf"))
    flate_pictures(os.path.join(folder, "flate-pictures.pdf"), rnd)
    mid_size_pages(os.path.join(folder, "mid-size.pdf"), rnd)
    repeated_manual(os.path.join(folder, "manual.pdf"))


if __name__ == "__main__":
    main()
