// The invisible text of a rebuilt page: each recognised word drawn over the place it was seen, in a font
// that has its characters, so that search, selection and text extraction find it.
#pragma once

#include "ocr/TextRecognizer.h"
#include "pdf/PdfTextLayer.h"

namespace zepla::document::OCRTextLayer {

// The runs of `lines` (boxes in pixels, mapped to page space by `imageToPage`). Each line's font size is
// 0.85 of its height and its baseline the one the engine found (else its bottom edge); each word starts at its box and is stretched to the
// box's width. Lines with no height and words without a drawable character add nothing.
std::vector<pdf::InvisibleRun> runs(const std::vector<ocr::Line>& lines, const QTransform& imageToPage);

// How many of `words` stand in `read` (a page's text as a reader extracts it), in their order: the length of
// the longest sequence of them that the text's words hold in the same order.
int wordsInOrder(const QStringList& words, const QString& read);

// How many of the characters of `words` stand in `read` in their order, spaces left out on both sides: a
// reader that joins two close words ("number1") or splits one still reads them, a scrambled layer does not.
int charactersInOrder(const QStringList& words, const QString& read);

} // namespace zepla::document::OCRTextLayer
