#!/usr/bin/env python3
"""Half-gigabyte PDF files for measuring what a save holds in memory, each of one shape that makes a writer hold
a lot: five pictures of 100 MB each stored unfiltered (noise, which does not shrink); 100,000 pages of 5 KB of
unfiltered text each (200,000 objects); 1,000 pages of a 500 KB Flate picture each. Keep them out of the
repository (in /tmp, say), and time a save with bench_pdf_peak_tool:

    bench/pdf/large_files.py /tmp/large
    build/bench/pdf/bench_pdf_peak_tool build/bench/pdf/bench_pdf_save_tool /tmp/large/pictures.pdf /tmp/out.pdf
    build/bench/pdf/bench_pdf_peak_tool mutool clean -gz /tmp/large/pictures.pdf /tmp/out.pdf

usage: large_files.py FOLDER
"""
import os
import random
import sys
import zlib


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

    def close(self, pages):
        self.object(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        kids = b" ".join(b"%d 0 R" % p for p in pages)
        self.object(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(pages), kids))
        size = max(self.offsets) + 1
        xref = self.file.tell()
        self.file.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for n in range(1, size):
            self.file.write(b"%010d 00000 n \n" % self.offsets[n])
        self.file.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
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
    w.close(pages)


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
    w.close(pages)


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
    w.close(pages)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(1)
    pictures(os.path.join(folder, "pictures.pdf"), rnd)
    text_pages(os.path.join(folder, "pages.pdf"))
    flate_pictures(os.path.join(folder, "flate-pictures.pdf"), rnd)


if __name__ == "__main__":
    main()
