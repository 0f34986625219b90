#!/usr/bin/env python3
"""Hostile-file mutants opened, given a square and saved as the application saves them, each copy compared
with its original by other readers: the pages poppler (pdftoppm) and mutool draw and qpdf lists; the words
pdftotext and `mutool draw -F txt` find on each page, and those mutool finds in qpdf's rewrite of the file
(qpdf's reading, which repairs what MuPDF cannot open); and `qpdf --check` of the copy.

A word is lost from a page when at least two of those three readings show it there in the original and none
shows it on the copy's page that keeps most of that page's words (the page at the same place, or another where
readers walked a tangled page tree each in their own order); a page is lost when all of its words are. Copies with fewer pages than at least two
readers draw in the original are counted beside them: readers draw pages of their own for kids of the page
tree that are no page. A refused save writes nothing and loses nothing.

usage: mutants.py BUILD_DIR SEED COUNT WORK_DIR [REAL.pdf ...]
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

SAVE_LIMIT = 600  # seconds before a save counts as a hang
TOOL_LIMIT = 120


def run(args, limit=TOOL_LIMIT):
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=limit)
        return p.returncode, p.stdout.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        return None, ''


MAX_PAGES = 300  # pages looked at in one file


def claimed_pages(path, password):
    rc, out = run(['mutool', 'info'] + (['-p', password] if password else []) + [path])
    m = re.search(r'^Pages:\s+(\d+)', out, re.M)
    return min(int(m.group(1)), MAX_PAGES) if m else MAX_PAGES


def clear(scratch):
    os.makedirs(scratch, exist_ok=True)
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))


def words_of(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return collections.Counter(f.read().split())


def reading(path, password, scratch):
    """What each reader shows of the file: the pages it draws (a page count a file claims is no page) and,
    per page, the words pdftotext and mutool find."""
    claimed = claimed_pages(path, password)
    shown = {}
    # poppler: the pages pdftoppm draws
    clear(scratch)
    run(['pdftoppm', '-r', '3', '-gray', '-l', str(MAX_PAGES)] + (['-upw', password] if password else []) +
        [path, os.path.join(scratch, 'pp')])
    shown['poppler'] = len(os.listdir(scratch))
    # mutool: the pages it draws, each on its own after the first one it cannot draw
    clear(scratch)
    out = os.path.join(scratch, 'p%d.txt')
    password_args = ['-p', password] if password else []
    rc, _ = run(['mutool', 'draw', '-q', '-F', 'txt', '-o', out] + password_args + [path, '1-%d' % claimed])
    if rc != 0:
        for page in range(1, claimed + 1):
            if not os.path.exists(out % page):
                run(['mutool', 'draw', '-q', '-F', 'txt', '-o', out] + password_args + [path, str(page)])
    drawn = [i for i in range(1, claimed + 1) if os.path.exists(out % i)]
    shown['mutool'] = len(drawn)
    mutool_words = [words_of(out % (i + 1)) if os.path.exists(out % (i + 1)) else collections.Counter()
                    for i in range(claimed)]
    # qpdf: the pages its walk of the page tree lists
    rc, text = run(['qpdf', '--show-pages'] + (['--password=' + password] if password else []) + [path])
    if rc in (0, 3):
        shown['qpdf'] = len(re.findall(r'^page \d+:', text, re.M))
    # qpdf: the words mutool finds in qpdf's rewrite of the file, page by page as qpdf reads them
    clear(scratch)
    rewritten = os.path.join(scratch, 'qpdf.pdf')
    rc, _ = run(['qpdf', '--decrypt'] + (['--password=' + password] if password else []) + [path, rewritten])
    qpdf_words = [collections.Counter() for _ in range(claimed)]
    if rc in (0, 3) and os.path.exists(rewritten):
        run(['mutool', 'draw', '-q', '-F', 'txt', '-o', out, rewritten, '1-%d' % claimed])
        qpdf_words = [words_of(out % (i + 1)) if os.path.exists(out % (i + 1)) else collections.Counter()
                      for i in range(claimed)]
    rc, text = run(['pdftotext', '-l', str(MAX_PAGES)] + (['-upw', password] if password else []) +
                   [path, '-'])
    parts = text.split('\f') if rc is not None else []
    pdftotext_words = [collections.Counter(parts[i].split()) if i < len(parts) else collections.Counter()
                       for i in range(claimed)]
    return shown, list(zip(pdftotext_words, mutool_words, qpdf_words))


def agreed(counts):
    """The most pages that at least two readers show, or None when fewer than two read the file."""
    values = sorted(counts.values(), reverse=True)
    return values[1] if len(values) >= 2 else None


def check(build, path):
    stem = path[:-4]
    password = open(stem + '.pass').read() if os.path.exists(stem + '.pass') else ''
    base = open(stem + '.base').read().strip()
    copy = stem + '.copy.pdf'
    if os.path.exists(copy):
        os.remove(copy)
    rc, out = run([os.path.join(build, 'bench/pdf/bench_pdf_mutants'), 'save', path, copy] +
                  ([password] if password else []), SAVE_LIMIT)
    r = {'file': os.path.basename(path), 'base': base, 'outcome': out.strip().splitlines()[-1:] or ['']}
    r['outcome'] = r['outcome'][0]
    if rc is None:
        r['result'] = 'hang'
        return r
    if rc != 0:
        r['result'] = 'crash %d' % rc
        return r
    if not r['outcome'].startswith('saved'):
        r['result'] = r['outcome'].split(':')[0]
        return r
    r['result'] = 'saved'
    scratch = stem + '.scratch'
    before, before_words = reading(path, password, scratch)
    after, after_words = reading(copy, password, scratch)
    r['pages before'], r['pages after'] = before, after
    # Fewer pages drawn than at least two readers draw in the original; readers draw pages of their own for
    # kids that are no page (null, a number), so this alone is no loss.
    r['fewer pages'] = max(0, (agreed(before) or 0) - (agreed(after) or 0))
    # A page of the copy stands where the original's page did, or elsewhere where the original's page tree
    # was a tangle that readers walk each in their own order (pages shown twice, kids that loop).
    copy_pages = []
    for readers in after_words:
        kept = collections.Counter()
        for words in readers:
            kept |= words
        copy_pages.append(kept)
    lost_pages, lost_words = [], {}
    for i, readers in enumerate(before_words):
        shown = (readers[0] & readers[1]) | (readers[0] & readers[2]) | (readers[1] & readers[2])
        if not shown:
            continue
        at = [copy_pages[i]] if i < len(copy_pages) else []
        missing = min(sum((shown - kept).values()) for kept in at + copy_pages + [collections.Counter()])
        if missing == sum(shown.values()):
            lost_pages.append(i + 1)
        if missing:
            lost_words[i + 1] = missing
    r['lost pages'], r['lost words'] = lost_pages, lost_words
    def qpdf_check(file):
        rc, _ = run(['qpdf', '--check'] + (['--password=' + password] if password else []) + [file])
        return {0: 'ok', 3: 'warnings'}.get(rc, 'errors')
    r['qpdf check'], r['qpdf check before'] = qpdf_check(copy), qpdf_check(path)
    clear(scratch)
    os.rmdir(scratch)
    return r


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    build, seed, count, work = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    subprocess.run([os.path.join(build, 'bench/pdf/bench_pdf_mutants'), 'make', seed, count, work] +
                   sys.argv[5:], check=True)
    files = sorted(os.path.join(work, f) for f in os.listdir(work) if re.fullmatch(r'\d+\.pdf', f))
    jobs = int(os.environ.get('MUTANT_JOBS', '3'))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda p: check(build, p), files))
    with open(os.path.join(work, 'results.txt'), 'w') as f:
        for r in results:
            f.write(repr(r) + '\n')
    tally = collections.Counter()
    for r in results:
        tally[r['result']] += 1
        if r.get('lost pages') or r.get('lost words') or r.get('fewer pages'):
            print('%s (%s): pages drawn %s -> %s, lost pages %s, lost words %s, qpdf --check %s' % (
                r['file'], r['base'], r['pages before'], r['pages after'], r['lost pages'], r['lost words'],
                r['qpdf check']))
    saved = [r for r in results if r['result'] == 'saved']
    crashes = sum(k for name, k in tally.items() if name.startswith('crash'))
    print('seed %s, %d files: %s' % (seed, len(results), dict(tally)))
    print('crashes %d, hangs %d, saved %d, refused %d, not opened %d' % (
        crashes, tally['hang'], tally['saved'], tally['refused'], tally['not opened']))
    print('copies losing pages %d (%d pages), copies losing words %d (%d words), copies with fewer pages '
          'than two readers draw in the original %d, copies qpdf --check finds errors in %d (%d of them '
          'in files it found none in)' % (
              sum(1 for r in saved if r['lost pages']), sum(len(r['lost pages']) for r in saved),
              sum(1 for r in saved if r['lost words']),
              sum(sum(r['lost words'].values()) for r in saved),
              sum(1 for r in saved if r['fewer pages']),
              sum(1 for r in saved if r['qpdf check'] == 'errors'),
              sum(1 for r in saved if r['qpdf check'] == 'errors' and r['qpdf check before'] != 'errors')))


if __name__ == '__main__':
    main()
