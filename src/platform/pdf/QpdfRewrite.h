// The entry points of the qpdf module (QpdfRewrite.cpp), looked up by name once the module is loaded.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// `bytes` rewritten by qpdf into `written`, its encryption kept (`password` opens it), objects packed into
// object streams or left as they were; false with `error` set when qpdf cannot read or write it.
extern "C" bool zeplaQpdfRewrite(const QByteArray& bytes, const QByteArray& password,
                                 bool generateObjectStreams, QByteArray& written, QString& error);
using QpdfRewriteFunction = decltype(&zeplaQpdfRewrite);

// One page as qpdf reads it: what a reader independent of MuPDF shows of it.
struct QpdfPage {
    int object = 0;            // the page object's number
    bool dictionary = false;   // it is a dictionary: a page, not a damaged object qpdf takes for one
    std::vector<int> contents; // the objects its /Contents names, in order (0 for a direct one)
    // A digest of its content streams as stored (decrypted, still encoded, with the filters that decode
    // them): pages whose content is stored alike show alike, and need not be decoded to be compared.
    quint64 stored = 0;
    bool storedRead = false;  // every content stream of them was read through as stored
    bool decodedRead = false; // it was asked to be decoded: the three below are known
    bool decoded = false;     // every content stream of them decodes
    // A digest of the decoded content; the white space at either end of each stream does not count, as
    // readers differ on whether the end of line before "endstream" is data.
    quint64 digest = 0;
    quint64 length = 0;
};
// The pages of `bytes` (opened with `password`) in order, as qpdf reads them, each with the digest of its
// content as stored; the content of every page (`decodeAll`) or of those at the indexes in `decode` is
// decoded too. False with `error` set when qpdf cannot read the file or its page tree.
extern "C" bool zeplaQpdfPages(const QByteArray& bytes, const QByteArray& password, bool decodeAll,
                               const std::vector<int>& decode, std::vector<QpdfPage>& pages, QString& error);
using QpdfPagesFunction = decltype(&zeplaQpdfPages);

// A new unencrypted file, into `written`, of the pages of `bytes` (opened with `password`) whose object
// numbers are in `wanted`, as qpdf reads them, each carrying what it inherits from the page tree; `taken`
// gets their numbers in the order of the new file. False with `error` set when qpdf cannot read the file or
// write the new one.
extern "C" bool zeplaQpdfTakePages(const QByteArray& bytes, const QByteArray& password,
                                   const std::vector<int>& wanted, QByteArray& written,
                                   std::vector<int>& taken, QString& error);
using QpdfTakePagesFunction = decltype(&zeplaQpdfTakePages);
