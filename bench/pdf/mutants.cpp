// Hostile-file mutants, saved as the application saves them. `make` writes mutants of the hostile files, the
// damaged files, a few plain and encrypted fixtures and the given real files, each with 16 bytes set at
// random; `save` opens one file, gives its first page a square and writes the checked save. mutants.sh runs
// both and compares the copies with other readers.
#include "DamagedFiles.h"
#include "HostileFiles.h"
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using zepla::pdf::Document;
using zepla::pdf::SaveOptions;

namespace {

// Opens plain and saves it under AES-256 with the same password for both passwords in SaveOptions;
// hostileFiles is given this function to build its encrypted fixtures.
QByteArray encrypt(const QByteArray& plain, const QString& password) {
    return Document::open(plain)
        .value()
        ->save(SaveOptions{SaveOptions::Encryption::Aes256, password, password})
        .value();
}

// True only when the file opens and all bytes are written; a short write counts as failure.
bool write(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Mutants of the files `make` starts from; with `mutations` 0, the files themselves.
int make(quint32 seed, int count, int mutations, const QString& dir, const QStringList& realFiles) {
    // The order of bases fixes the numbering in `bases` mode, where base i becomes file i.
    std::vector<fixtures::HostileFile> bases = fixtures::hostileFiles(encrypt);
    fixtures::DocSpec outlined;
    outlined.pages = {{"First page of the outline"},
                      {"Second page", {0, 0, 300, 400}, {10, 10, 200, 300}, 90, true, true}};
    outlined.withOutline = true;
    outlined.title = "Mutants";
    bases.push_back({"outlined", fixtures::makePdf(outlined), {}});
    bases.push_back({"text", fixtures::makeTextPdf(5, "mutant"), {}});
    // The third field is the password, written beside each of its mutants as a .pass file.
    bases.push_back({"encrypted text", encrypt(fixtures::makeTextPdf(3, "secret"), "mutant"), "mutant"});
    // damagedFile is given this directory's path; QTemporaryDir removes it when make returns.
    QTemporaryDir scratch;
    for (const QString& damage : fixtures::damages()) {
        // Damages named aes… or rc4… are the encrypted ones and get the password "pw".
        const bool encrypted = damage.startsWith("aes") || damage.startsWith("rc4");
        bases.push_back({damage, fixtures::damagedFile(damage, scratch.path()), encrypted ? "pw" : ""});
    }
    for (const QString& path : realFiles) {
        QFile in(path);
        // An unreadable real file ends make with 1 before anything is written.
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        bases.push_back({QFileInfo(path).fileName(), in.readAll(), {}});
    }
    QDir().mkpath(dir);
    // The same seed over the same bases list gives the same mutants.
    QRandomGenerator random(seed);
    // With no mutations, count is ignored and every base is written once, in order.
    if (mutations == 0)
        count = int(bases.size());
    for (int i = 0; i < count; ++i) {
        const fixtures::HostileFile& base =
            mutations ? bases[random.bounded(quint32(bases.size()))] : bases[i];
        QByteArray bytes = base.bytes;
        // Positions may repeat and a new value may equal the old one, so fewer than `mutations`
        // bytes may change.
        for (int k = 0; k < mutations; ++k)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        // Zero-padded to three digits: i = 7 gives "007", i = 1234 gives "1234".
        const QString stem = dir + QStringLiteral("/%1").arg(i, 3, 10, QChar('0'));
        // Any failed write, including the optional .pass, ends make with 1.
        if (!write(stem + ".pdf", bytes) || !write(stem + ".base", base.name.toUtf8() + '\n') ||
            (!base.password.isEmpty() && !write(stem + ".pass", base.password.toUtf8())))
            return 1;
    }
    return 0;
}

// Every outcome of the document itself prints a line and returns 0; only failing to write out
// returns 1.
int save(const QString& in, const QString& out, const QString& password) {
    auto opened = Document::openFile(in);
    if (!opened) {
        std::printf("not opened: %s\n", qPrintable(opened.error().message));
        return 0;
    }
    Document& document = *opened.value();
    // Only a locked document needs the password, which is empty when none was given.
    if (document.isLocked() && !document.authenticate(password)) {
        std::printf("not opened: wrong password\n");
        return 0;
    }
    // A failed square is reported, but the document is still saved.
    if (document.pageCount() > 0 && !fixtures::addSquare(document, 0))
        std::printf("no square\n");
    auto saved = document.save();
    if (!saved) {
        std::printf("refused: %s\n", qPrintable(saved.error().message));
        return 0;
    }
    if (!write(out, saved.value()))
        return 1;
    std::printf("saved\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // toUInt and toInt give 0 for text that is not a number, so a bad COUNT writes nothing.
    if (args.size() >= 4 && args[0] == "make")
        return make(args[1].toUInt(), args[2].toInt(), 16, args[3], args.mid(4));
    // Seed and count are 0 and there are no mutations, so make writes each base once, unchanged.
    if (args.size() >= 2 && args[0] == "bases")
        return make(0, 0, 0, args[1], args.mid(2));
    // args.value(3) gives an empty password when the fourth argument is absent.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "save")
        return save(args[1], args[2], args.value(3));
    std::fprintf(stderr, "usage: bench_pdf_mutants make SEED COUNT DIR [REAL.pdf...]\n"
                         "       bench_pdf_mutants bases DIR [REAL.pdf...]\n"
                         "       bench_pdf_mutants save IN.pdf OUT.pdf [PASSWORD]\n");
    // Exit 2 marks wrong usage, apart from the 0 and 1 of the commands.
    return 2;
}
