// Rewriting a file through qpdf, its encryption kept: packing objects into object streams (MuPDF 1.21 writes
// every object on its own, so files that came with object streams would grow by half or more on every save),
// and rebuilding the structure of a damaged encrypted file, which MuPDF's repair reads but cannot write back
// in a form its password opens; and reading a file's pages the way a reader independent of MuPDF does, to
// check saved copies by. qpdf lives in a module beside this library, loaded the first time it is needed.
#include "PdfDocumentImpl.h"
#include "QpdfRewrite.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace zepla::pdf {

namespace {

struct QpdfModule {
    QpdfRewriteFunction rewrite = nullptr;
    QpdfPagesFunction pages = nullptr;
    QpdfTakePagesFunction takePages = nullptr;
    QString problem; // why it could not be loaded
};

QpdfModule loadQpdfModule() {
    QpdfModule module;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&rewriteWithQpdf), &self) || !self.dli_fname) {
        module.problem = QStringLiteral("The PDF library cannot find its own folder.");
        return module;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() +
                         QStringLiteral("/libzepla_pdf_qpdf.so");
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        module.rewrite = reinterpret_cast<QpdfRewriteFunction>(dlsym(handle, "zeplaQpdfRewrite"));
        module.pages = reinterpret_cast<QpdfPagesFunction>(dlsym(handle, "zeplaQpdfPages"));
        module.takePages = reinterpret_cast<QpdfTakePagesFunction>(dlsym(handle, "zeplaQpdfTakePages"));
    }
    if (!module.rewrite || !module.pages || !module.takePages)
        module.problem =
            QStringLiteral("qpdf could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
    return module;
}

const QpdfModule& qpdfModule() {
    static const QpdfModule module = loadQpdfModule();
    return module;
}

} // namespace

Result<QByteArray> rewriteWithQpdf(const QByteArray& bytes, const QByteArray& password,
                                   QpdfObjectStreams objectStreams) {
    const QpdfModule& module = qpdfModule();
    if (!module.rewrite)
        return Error{Error::Kind::Failed, module.problem};
    QByteArray written;
    QString error;
    if (!module.rewrite(bytes, password, objectStreams == QpdfObjectStreams::Generate, written, error))
        return Error{Error::Kind::Failed, error};
    return written;
}

Result<std::vector<QpdfPage>> pagesReadByQpdf(const QByteArray& bytes, const QByteArray& password,
                                              QpdfDecoding decoding, const std::vector<int>& decode) {
    const QpdfModule& module = qpdfModule();
    if (!module.pages)
        return Error{Error::Kind::Failed, module.problem};
    std::vector<QpdfPage> pages;
    QString error;
    if (!module.pages(bytes, password, decoding == QpdfDecoding::Every, decode, pages, error))
        return Error{Error::Kind::Failed, error};
    return pages;
}

Result<QpdfTakenPages> takePagesWithQpdf(const QByteArray& bytes, const QByteArray& password,
                                         const std::vector<int>& wanted) {
    const QpdfModule& module = qpdfModule();
    if (!module.takePages)
        return Error{Error::Kind::Failed, module.problem};
    QpdfTakenPages taken;
    QString error;
    if (!module.takePages(bytes, password, wanted, taken.file, taken.pages, error))
        return Error{Error::Kind::Failed, error};
    return taken;
}

} // namespace zepla::pdf
