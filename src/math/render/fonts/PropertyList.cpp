// XML property lists, the format of the math-table exports: dictionaries, arrays, text, numbers, booleans.
#include "fonts/PropertyList.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zepla::math {

namespace {

// Reads the value whose start element the reader stands on, leaving it on that element's end.
std::optional<QVariant> readValue(QXmlStreamReader& xml) {
    // The element name alone picks the kind of value; an element outside the six kinds makes the
    // whole document fail.
    const QStringView kind = xml.name();
    if (kind == u"dict") {
        QVariantMap map;
        // readNextStartElement returns false on the dict's end element, which leaves the reader
        // where this function's contract says it ends.
        while (xml.readNextStartElement()) {
            // Keys and values must alternate: a value where a key is due, or a key with no value
            // after it, is an error.
            if (xml.name() != u"key")
                return std::nullopt;
            // readElementText leaves the reader on the key's end element, so the next start
            // element is its value.
            const QString key = xml.readElementText();
            if (!xml.readNextStartElement())
                return std::nullopt;
            auto value = readValue(xml);
            if (!value)
                return std::nullopt;
            // A repeated key replaces the earlier value, so the last one wins.
            map.insert(key, *value);
        }
        return QVariant(map);
    }
    if (kind == u"array") {
        QVariantList list;
        while (xml.readNextStartElement()) {
            auto value = readValue(xml);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    if (kind == u"true" || kind == u"false") {
        const bool truth = kind == u"true";
        // true and false are read from the element name; skipCurrentElement moves the reader to
        // their end.
        xml.skipCurrentElement();
        return QVariant(truth);
    }
    // ok stays true for strings; a failed number conversion clears it, so "4.2" inside an integer
    // element is an error.
    bool ok = true;
    QVariant value;
    if (kind == u"string")
        value = xml.readElementText();
    else if (kind == u"integer")
        value = xml.readElementText().trimmed().toLongLong(&ok);
    else if (kind == u"real")
        value = xml.readElementText().trimmed().toDouble(&ok);
    else
        return std::nullopt;
    // hasError also catches an element nested inside a string or number, which readElementText
    // reports as an error.
    return ok && !xml.hasError() ? std::optional(value) : std::nullopt;
}

// Writes what readValue reads. A map's keys come out in QVariantMap's sorted order, not in the
// order they were read.
void writeValue(QXmlStreamWriter& xml, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement("dict");
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            xml.writeTextElement("key", it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        return;
    }
    case QMetaType::QVariantList:
        xml.writeStartElement("array");
        for (const QVariant& element : value.toList())
            writeValue(xml, element);
        xml.writeEndElement();
        return;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? "true" : "false");
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let any double be read back as the same value.
        xml.writeTextElement("real", QString::number(value.toDouble(), 'g', 17));
        return;
    // Doubles and floats are written above, so only integer types reach the number branch here;
    // any other value is written as its toString text and reads back as a string.
    default:
        if (isPropertyListNumber(value))
            xml.writeTextElement("integer", QString::number(value.toLongLong()));
        else
            xml.writeTextElement("string", value.toString());
    }
}

} // namespace

// The root must be a plist whose first child is a dict; nothing after that dictionary is read.
PropertyListResult parsePropertyList(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return QStringLiteral("not a property list");
    if (xml.name() != u"dict")
        return QStringLiteral("the property list does not hold a dictionary");
    auto value = readValue(xml);
    // The line number is where the reader stopped, which is the failing element or the point of
    // the XML error.
    if (!value || xml.hasError())
        return QStringLiteral("malformed property list at line %1").arg(xml.lineNumber());
    return value->toMap();
}

PropertyListResult readPropertyList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    // Parse errors keep their message and gain the path in front of it, like the error for a file
    // that cannot be opened.
    PropertyListResult result = parsePropertyList(file.readAll());
    if (!result)
        return QString(path + QStringLiteral(": ") + result.error());
    return result;
}

// Writes an indented document with a DTD line and a versioned plist root around the dictionary.
QByteArray writePropertyList(const QVariantMap& dictionary) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeValue(xml, dictionary);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Reals count as numbers here too, so a caller that tests this cannot tell integers from reals.
bool isPropertyListNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isPropertyListText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

} // namespace zepla::math
