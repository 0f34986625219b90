/*
 * Rewrites an XMP packet by streaming tokens from a reader straight into a writer. Each edited
 * property held as an element is skipped whole, and each one held as an attribute is dropped from
 * its element's start. Fresh fields are written inside the first rdf:Description, just before its
 * end tag. All other tokens are copied unchanged. A result is returned only when the reader
 * finished without error and the fields were written, so a packet with no Description yields
 * nothing.
 */
#include "document/metadata/XmpPacket.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>

namespace zepla::document::XmpPacket {

namespace {

const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString pdfSchema = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
const QString xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");

// `schema` is a reference to one of the namespace-scope strings above, which outlive the array
// that holds it.
struct Property {
    const QString& schema;
    QLatin1String name;
};
// The fields an edit writes, wherever the packet holds them (as elements or as attributes of a description).
const std::array<Property, 7> edited{{{dc, QLatin1String("title")},
                                      {dc, QLatin1String("creator")},
                                      {dc, QLatin1String("description")},
                                      {dc, QLatin1String("subject")},
                                      {pdfSchema, QLatin1String("Keywords")},
                                      {xmp, QLatin1String("ModifyDate")},
                                      {xmp, QLatin1String("MetadataDate")}}};

// Matching is by namespace URI and local name, not by prefix, so a packet that binds the Dublin
// Core schema to another prefix is still matched.
bool isEdited(QStringView schema, QStringView name) {
    for (const Property& property : edited)
        if (schema == property.schema && name == property.name)
            return true;
    return false;
}

// A language alternative (dc:title, dc:description) with its default text.
void writeAlternative(QXmlStreamWriter& writer, const QString& schema, const QString& name,
                      const QString& text) {
    // An empty text writes nothing; since the reader already skipped the old element, the field
    // leaves the packet.
    if (text.isEmpty())
        return;
    writer.writeStartElement(schema, name);
    writer.writeStartElement(rdf, QStringLiteral("Alt"));
    writer.writeStartElement(rdf, QStringLiteral("li"));
    // x-default marks the entry readers use when no language matches.
    writer.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    writer.writeCharacters(text);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
}

// An ordered (rdf:Seq) or unordered (rdf:Bag) list.
void writeList(QXmlStreamWriter& writer, const QString& name, const QString& kind, const QStringList& items) {
    // As with the alternatives, an empty list removes the field.
    if (items.isEmpty())
        return;
    writer.writeStartElement(dc, name);
    writer.writeStartElement(rdf, kind);
    for (const QString& item : items)
        writer.writeTextElement(rdf, QStringLiteral("li"), item);
    writer.writeEndElement();
    writer.writeEndElement();
}

void writeFields(QXmlStreamWriter& writer, const DocumentAttributes& attributes, const QDateTime& modified) {
    writeAlternative(writer, dc, QStringLiteral("title"), attributes.title);
    // The author becomes a one-item ordered list; an empty author gives the empty list, which
    // writes nothing.
    writeList(writer, QStringLiteral("creator"), QStringLiteral("Seq"),
              attributes.author.isEmpty() ? QStringList{} : QStringList{attributes.author});
    writeAlternative(writer, dc, QStringLiteral("description"), attributes.subject);
    writeList(writer, QStringLiteral("subject"), QStringLiteral("Bag"), attributes.keywords);
    // Keywords are written twice: ["a", "b"] becomes a Bag of two items plus a pdf:Keywords
    // element holding "a, b".
    if (!attributes.keywords.isEmpty())
        writer.writeTextElement(pdfSchema, QStringLiteral("Keywords"),
                                DocumentMetadata::joinKeywords(attributes.keywords));
    // Both dates are written even when every other field is empty, so the `written` flag below is
    // set for any attributes.
    const QString date = modified.toString(Qt::ISODate);
    writer.writeTextElement(xmp, QStringLiteral("ModifyDate"), date);
    writer.writeTextElement(xmp, QStringLiteral("MetadataDate"), date);
}

// Copies an element's start as the packet writes it, its namespaces declared ahead of it so that it keeps
// its prefixes, without the edited fields written as its attributes. The description that takes the fields
// declares their schemas.
void writeStart(QXmlStreamWriter& writer, const QXmlStreamReader& reader, bool takesFields) {
    // The source element's declarations are emitted before its start tag so the writer reuses the
    // packet's own prefixes rather than making up new ones.
    const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
    for (const QXmlStreamNamespaceDeclaration& declaration : declarations)
        writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
    if (takesFields) {
        const std::array<std::pair<QString, QString>, 3> schemas{
            {{dc, QStringLiteral("dc")}, {pdfSchema, QStringLiteral("pdf")}, {xmp, QStringLiteral("xmp")}}};
        for (const auto& [schema, prefix] : schemas) {
            // The check is by prefix: a dc, pdf or xmp prefix already bound on this element is
            // left as declared, and only missing ones are added.
            const bool declared =
                std::any_of(declarations.begin(), declarations.end(),
                            [&](const QXmlStreamNamespaceDeclaration& d) { return d.prefix() == prefix; });
            if (!declared)
                writer.writeNamespace(schema, prefix);
        }
    }
    writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
    // Attributes holding an edited field are dropped because the description gets the new values
    // as child elements from writeFields.
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (!isEdited(attribute.namespaceUri(), attribute.name()))
            writer.writeAttribute(attribute);
}

} // namespace

std::optional<QByteArray> withAttributes(const QByteArray& packet, const DocumentAttributes& attributes,
                                         const QDateTime& modified) {
    QXmlStreamReader reader(packet);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    int fieldsDepth = 0; // the depth of the first description, which takes the fields
    bool written = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Invalid means the reader hit an error; hasError below then turns the result into
        // nothing.
        if (token == QXmlStreamReader::Invalid)
            break;
        // A packet starts with its processing instruction: no XML declaration is added ahead of it.
        if (token == QXmlStreamReader::StartDocument && reader.documentVersion().isEmpty())
            continue;
        if (token == QXmlStreamReader::StartElement) {
            if (isEdited(reader.namespaceUri(), reader.name())) {
                // skipCurrentElement consumes everything up to the matching end tag, so depth is
                // not raised and that end tag is never seen here.
                reader.skipCurrentElement();
                continue;
            }
            ++depth;
            // Only the first Description at any depth qualifies; later or nested ones are copied
            // as they are.
            const bool takesFields = fieldsDepth == 0 && reader.namespaceUri() == rdf &&
                                     reader.name() == QLatin1String("Description");
            if (takesFields)
                fieldsDepth = depth;
            writeStart(writer, reader, takesFields);
            // Starts are written by writeStart instead of writeCurrentToken, so that filtered
            // attributes and added declarations take effect.
            continue;
        } else if (token == QXmlStreamReader::EndElement) {
            // The fields go in before the Description's own end tag is copied below. For x:xmpmeta
            // > rdf:RDF > rdf:Description the depths are 1, 2 and 3, so fieldsDepth is 3 and only
            // that element's end matches; a child's end at depth 4 does not.
            if (depth == fieldsDepth && !written) {
                writeFields(writer, attributes, modified);
                written = true;
            }
            --depth;
        }
        writer.writeCurrentToken(reader);
    }
    // Without a Description, `written` stays false, so no packet is returned rather than one that
    // lacks the new values.
    if (reader.hasError() || !written)
        return std::nullopt;
    return out;
}

} // namespace zepla::document::XmpPacket
