// The fields of a document's XMP metadata packet that the "Document Info" sheet edits, rewritten in the
// packet so that readers who prefer the packet to the information dictionary read the same values.
#pragma once

#include "document/metadata/DocumentMetadata.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace zepla::document::XmpPacket {

// The packet with its title (dc:title), author (dc:creator), subject (dc:description), keywords (dc:subject
// and pdf:Keywords) set to `attributes`, an empty one taking its field out, and its modification and metadata
// dates (xmp:ModifyDate, xmp:MetadataDate) set to `modified`. Everything else the packet holds stays, its
// document and instance identifiers included. Nothing when the packet is no XML this can rewrite.
std::optional<QByteArray> withAttributes(const QByteArray& packet, const DocumentAttributes& attributes,
                                         const QDateTime& modified);

} // namespace zepla::document::XmpPacket
