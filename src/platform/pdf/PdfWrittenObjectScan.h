// Where an object of a file being written ends, told from the bytes that have come so far: the packing reads
// MuPDF's write as it comes, before the table at its end says where each object stands.
#pragma once

#include <QByteArrayView>

namespace zepla::pdf {

struct ScannedObject {
    enum class Kind {
        More,   // the bytes end before the object does
        Bad,    // not an object as a fresh write lays one out
        Object, // an object through its "endobj"
        Stream, // a stream's header: its dictionary through the end of line after "stream"
    };
    Kind kind = Kind::More;
    int number = 0;
    int generation = 0;
    qsizetype bodyBegin = 0; // just past "obj"
    qsizetype bodyEnd = 0;   // where "endobj" or "stream" starts
    qsizetype end = 0;       // past "endobj", or where a stream's data starts
    qint64 length = -1;      // a stream's data length, when its dictionary gives it as a number
};

// Scans the object whose header "N G obj" starts `bytes`.
ScannedObject scanWrittenObject(QByteArrayView bytes);

// Where the end of a stream's data is closed by "endstream" and "endobj" at the start of `bytes`: the
// offset past "endobj"; 0 when the bytes end first, -1 when they say something else.
qsizetype scanStreamEnd(QByteArrayView bytes);

} // namespace zepla::pdf
