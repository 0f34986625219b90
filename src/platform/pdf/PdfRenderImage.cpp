// Pages drawn into QImages: the engine draws into the image's own pixels.
#include "PdfDocument.h"
#include "PdfImagePage.h"
#include "PdfRender.h"

#include <QSysInfo>

#include <cmath>

namespace zepla::pdf {

namespace {

// Calling bits() on a non-const QImage detaches it, so MuPDF writes into this image's own buffer.
// Passing bytesPerLine lets padded rows be honoured.
Pixels pixelsOf(QImage& image, Pixels::Format format) {
    return {image.bits(), image.width(), image.height(), int(image.bytesPerLine()), format};
}

} // namespace

QImage DisplayList::render(double scale, const QRect& area, ImageMaker makeImage) const {
    return draw(scale, area, QImage::Format_RGB888, makeImage);
}

QImage DisplayList::renderForScreen(double scale, const QRect& area, ImageMaker makeImage) const {
    // MuPDF draws blue, green, red and alpha in that order: the screen's order on little-endian machines.
    constexpr QImage::Format screen =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QImage::Format_RGB32 : QImage::Format_RGB888;
    return draw(scale, area, screen, makeImage);
}

QImage DisplayList::renderGrey(double scale) const {
    return draw(scale, {}, QImage::Format_Grayscale8);
}

// The tolerance keeps rounding noise from adding a pixel. For example, 612 points × 1.5 giving
// 918.0000001 becomes 918 rather than 919. A requested area is clipped to the page, so an area
// outside it yields a null image.
QImage DisplayList::draw(double scale, const QRect& area, QImage::Format format, ImageMaker makeImage) const {
    if (!m_list || scale <= 0)
        return {};
    const QSizeF size = m_geometry.displaySize() * scale;
    const QRect full(0, 0, int(std::ceil(size.width() - 0.001)), int(std::ceil(size.height() - 0.001)));
    const QRect target = area.isNull() ? full : area.intersected(full);
    if (target.isEmpty())
        return {};
    QImage image = makeImage ? makeImage(target.size(), format) : QImage(target.size(), format);
    if (image.isNull())
        return {};
    // RGB32 stores four bytes per pixel with an unused fourth byte, hence Bgrx. Any other format
    // is taken as three-byte RGB.
    const Pixels into = pixelsOf(image, format == QImage::Format_Grayscale8 ? Pixels::Format::Grey
                                        : format == QImage::Format_RGB32    ? Pixels::Format::Bgrx
                                                                            : Pixels::Format::Rgb);
    // A drawing that fails or runs out of budget leaves a partly drawn image, so a null image is
    // returned instead.
    return renderInto(scale, target.topLeft(), into) ? image : QImage();
}

Result<QImage> Document::render(int index, double scale) const {
    auto list = displayList(index);
    if (!list)
        return list.error();
    QImage image = list->render(scale);
    // Page numbers in messages count from one.
    if (image.isNull())
        return Error{Error::Kind::Failed, QStringLiteral("Page %1 could not be drawn.").arg(index + 1)};
    return image;
}

Result<QImage> renderArea(const Document& document, int index, double scale, const QRectF& area) {
    // The size is truncated, so a tiny area can come to zero pixels. For example, a width of 10
    // points at scale 0.05 gives 0, and that case is refused below.
    const QSize size(int(area.width() * scale), int(area.height() * scale));
    if (area.width() <= 0 || area.height() <= 0 || size.width() < 1 || size.height() < 1)
        return Error{Error::Kind::Failed, QStringLiteral("Page %1 is too small to draw.").arg(index + 1)};
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return Error{Error::Kind::Failed,
                     QStringLiteral("There is not enough memory to draw page %1.").arg(index + 1)};
    if (const Status drawn = renderArea(document, index, scale, area, pixelsOf(image, Pixels::Format::Rgba));
        !drawn)
        return drawn.error();
    return image;
}

} // namespace zepla::pdf
