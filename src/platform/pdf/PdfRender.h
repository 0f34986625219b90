// Rasterising pages. A display list is recorded from the document on its owning thread and can then be
// drawn on any thread, any number of times, without touching the document.
#pragma once

#include "PdfError.h"
#include "PdfTypes.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <memory>

struct fz_display_list;

namespace zepla::pdf {

class Document;

class DisplayList {
public:
    // What a display list draws: the page as shown, or only its own contents, without its annotations.
    enum class Layers { PageAndAnnotations, ContentsOnly };
    // Recorded on the document's thread (`Document::displayList` gives the page as shown).
    static Result<DisplayList> record(const Document& document, int index, Layers layers);
    // As `record`, but giving up with an error of kind TakesLong where the page needs longer than a glance
    // (PdfBudget.h): for the window's thread, which leaves such a page to `recordSlowPage`.
    static Result<DisplayList> recordAtAGlance(const Document& document, int index);

    DisplayList() = default;
    bool isNull() const { return !m_list; }
    const PageGeometry& geometry() const { return m_geometry; }

    // Makes the image a drawing goes into, of the size and format given: for callers that keep the pixel
    // memory of their images. Null when there is no memory for it.
    using ImageMaker = QImage (*)(const QSize& size, QImage::Format format);
    // The page at `scale` pixels per point on white; `area` (in those pixels) limits the result to a part
    // of the page, for tiles. The image is made by `makeImage` when one is given. Thread-safe. A null
    // image when out of memory or when the area is empty.
    QImage render(double scale, const QRect& area = {}, ImageMaker makeImage = nullptr) const;
    // As `render`, in the format of the screen's pixels (QImage::Format_RGB32 on a little-endian
    // machine), which a window copies as it paints rather than converting every pixel at every paint.
    QImage renderForScreen(double scale, const QRect& area = {}, ImageMaker makeImage = nullptr) const;
    // The whole page at `scale` in shades of grey (Format_Grayscale8), drawn in grey from the start: for
    // readers of the page that need no colour. Thread-safe.
    QImage renderGrey(double scale) const;
    // The part of the page at `scale` whose top left pixel is `origin` (in the pixels of the whole page),
    // drawn on white into `into`, which it fills. Thread-safe. False when MuPDF cannot draw it, or not within
    // the page budget (PdfBudget.h): a list that ran out of it once is not drawn again.
    bool renderInto(double scale, QPoint origin, const Pixels& into) const;
    // Whether a drawing of the list ran out of the page budget (PdfBudget.h): the page is too large to draw.
    bool ranOverBudget() const { return m_overBudget && *m_overBudget; }
    // Whether the page shows one picture that fills it and nothing else (a scan). Thread-safe.
    bool showsOnePicture() const;
    // The pixels per point of the largest picture the page shows; 0 when it shows none. Thread-safe.
    double largestPictureScale() const;

private:
    struct Census {
        bool onePicture = false;
        double pictureScale = 0;
    };
    Census census() const;
    friend class Document;
    static Result<DisplayList> record(const Document& document, int index, Layers layers, bool glance);
    QImage draw(double scale, const QRect& area, QImage::Format format, ImageMaker makeImage = nullptr) const;
    DisplayList(fz_display_list* list, PageGeometry geometry); // adopts the reference
    std::shared_ptr<fz_display_list> m_list;
    PageGeometry m_geometry;
    // A drawing of the list ran out of its budget (PdfBudget.h): every other drawing of it would too.
    std::shared_ptr<std::atomic<bool>> m_overBudget;
};

} // namespace zepla::pdf
