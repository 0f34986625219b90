// The process side of the save comparison: reads a PDF and saves it as the application does, through the PDF
// layer into a file that replaces the target once the copy is read back and checked, like
// `mutool clean -gz in out` does its bare write. With --edited the document's title is set first, so that the
// whole file is written anew as after any edit; without it the document is saved as it was read.
#include "pdf/PdfDocument.h"

#include <QSaveFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QString password;
    bool edited = false;
    for (; argc > 3; --argc, ++argv) {
        if (std::strcmp(argv[1], "--edited") == 0) {
            edited = true;
        } else if (std::strcmp(argv[1], "-p") == 0 && argc > 4) {
            password = QString::fromLocal8Bit(argv[2]);
            --argc;
            ++argv;
        } else {
            break;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_pdf_save_tool [-p PASSWORD] [--edited] in.pdf out.pdf\n");
        return 2;
    }
    auto document = zepla::pdf::Document::openFile(QString::fromLocal8Bit(argv[1]));
    if (!document)
        return 1;
    if (document.value()->isLocked() && !document.value()->authenticate(password)) {
        std::fprintf(stderr, "the password is wrong\n");
        return 1;
    }
    if (edited && !document.value()->setInfoValue(QStringLiteral("Title"), QStringLiteral("Saved anew")))
        return 1;
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    if (const auto saved = document.value()->saveInto(out); !saved) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.error().message));
        return 1;
    }
    return out.commit() ? 0 : 1;
}
