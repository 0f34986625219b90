// Pixel memory for page tiles, handed on from the tiles the cache lets go to the tiles being drawn. A tile's
// pixels are megabytes, and memory fresh from the system costs a page fault for every 4 KB of it when first
// written: more than drawing a page of text, for every page turned. The buffers kept are few, and let go
// once drawing stops. Thread-safe.
#pragma once

#include <QImage>
#include <QSize>

namespace zepla::pdfview::TileBuffers {

// An image of `size` whose pixels are a kept buffer when one is free and the image fits in it; a null image
// when there is no memory for it.
QImage make(const QSize& size, QImage::Format format);
// Lets every kept buffer go back to the system.
void release();
// How many buffers are kept for the next tiles.
int kept();

} // namespace zepla::pdfview::TileBuffers
