// Damaged files whose pages other readers still count or read: page objects and nodes of the page tree that
// refer to themselves or cannot be parsed (one nested beyond what MuPDF and qpdf read), cross-reference
// entries flipped to free (a page's, a content stream's, the font of every page), a stray reference that
// makes MuPDF give up on the whole file, a linearized file cut short, and encrypted files (password "pw")
// whose content stream's /Length lies. The encrypted and linearized ones are made by qpdf, in `scratch`.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fixtures {

// The names of the damages, each a file of three to six pages with words on every page.
const QStringList& damages();
QByteArray damagedFile(const QString& damage, const QString& scratch);

} // namespace fixtures
