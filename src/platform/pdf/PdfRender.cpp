/*
 * Records a page into a MuPDF display list within the page budget, draws such a list into memory
 * the caller owns on a white ground, and surveys what a list draws through a counting device. A
 * list is recorded through the document's access, while drawing and the survey use only the list
 * and the calling thread's context. Copies of a DisplayList share one over-budget flag, so once
 * any drawing of it runs out of budget, every copy refuses to draw. The document separately
 * remembers such pages by object number.
 */
#include "PdfRender.h"

#include "PdfDocumentImpl.h"

#include <cmath>

namespace zepla::pdf {

namespace {

// Counts what a page draws: pictures with their place, and any other mark. Clips and invisible text draw
// nothing.
struct DrawingCensus {
    // Must stay the first member: `census` casts the device pointer MuPDF hands to each callback
    // back to the whole struct.
    fz_device base;
    int pictures;
    int otherMarks;
    // Overwritten by each picture, so it is only meaningful when exactly one picture was drawn.
    fz_rect pictureArea;
    double largestPicture; // the area of the largest picture drawn, in points
    double pictureScale;   // its pixels per point
};

DrawingCensus* census(fz_device* device) {
    return reinterpret_cast<DrawingCensus*>(device);
}

// The matrix maps the unit square onto the page. For example, an image of 1000×500 pixels drawn
// with a=500, b=0, c=0, d=250 spans 500 by 250 points, an area of 125000. Its scale is
// max(1000/500, 500/250) = 2 pixels per point.
void countPicture(fz_context*, fz_device* device, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    DrawingCensus* c = census(device);
    c->pictures++;
    c->pictureArea = fz_transform_rect(fz_unit_rect, ctm);
    // The picture's own columns and rows span the unit square's two sides as the matrix maps them.
    const double across = std::hypot(double(ctm.a), double(ctm.b));
    const double down = std::hypot(double(ctm.c), double(ctm.d));
    // The zero checks keep the divisions below from dividing by zero for a picture squashed flat.
    // The larger of the two densities is kept.
    if (across * down > c->largestPicture && across > 0 && down > 0) {
        c->largestPicture = across * down;
        c->pictureScale = std::max(image->w / across, image->h / down);
    }
}

// Clip and ignore-text callbacks are left unset on the device, so they add nothing to the counts.
void countPath(fz_context*, fz_device* device, const fz_path*, int, fz_matrix, fz_colorspace*, const float*,
               float, fz_color_params) {
    census(device)->otherMarks++;
}
void countStroke(fz_context*, fz_device* device, const fz_path*, const fz_stroke_state*, fz_matrix,
                 fz_colorspace*, const float*, float, fz_color_params) {
    census(device)->otherMarks++;
}
void countText(fz_context*, fz_device* device, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
               fz_color_params) {
    census(device)->otherMarks++;
}
void countStrokedText(fz_context*, fz_device* device, const fz_text*, const fz_stroke_state*, fz_matrix,
                      fz_colorspace*, const float*, float, fz_color_params) {
    census(device)->otherMarks++;
}
void countShade(fz_context*, fz_device* device, fz_shade*, fz_matrix, float, fz_color_params) {
    census(device)->otherMarks++;
}
// A stencil mask paints colour through an image, so it counts as a mark rather than a picture.
void countMask(fz_context*, fz_device* device, fz_image*, fz_matrix, fz_colorspace*, const float*, float,
               fz_color_params) {
    census(device)->otherMarks++;
}

double area(const fz_rect& r) {
    return fz_is_empty_rect(r) ? 0 : double(r.x1 - r.x0) * double(r.y1 - r.y0);
}

} // namespace

// Wraps the caller's samples rather than copying them, so the drawing lands directly in `pixels`.
fz_pixmap* whitePixmapOver(fz_context* ctx, const Pixels& pixels) {
    const Pixels::Format format = pixels.format;
    fz_colorspace* colorspace = format == Pixels::Format::Grey   ? fz_device_gray(ctx)
                                : format == Pixels::Format::Bgrx ? fz_device_bgr(ctx)
                                                                 : fz_device_rgb(ctx);
    // The fourth byte of an opaque BGRA pixel is drawn as an alpha that the white below keeps at 255.
    fz_pixmap* pixmap = fz_new_pixmap_with_data(
        ctx, colorspace, pixels.width, pixels.height, nullptr,
        format == Pixels::Format::Rgba || format == Pixels::Format::Bgrx, pixels.stride, pixels.samples);
    // Sets every byte, alpha included, so the page is drawn over opaque white.
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    return pixmap;
}

DisplayList::DisplayList(fz_display_list* list, PageGeometry geometry)
    : m_list(list, [](fz_display_list* l) { fz_drop_display_list(threadContext(), l); }),
      m_geometry(std::move(geometry)), m_overBudget(std::make_shared<std::atomic<bool>>(false)) {}

bool DisplayList::renderInto(double scale, QPoint origin, const Pixels& into) const {
    if (!m_list || scale <= 0 || !into.samples || into.width < 1 || into.height < 1)
        return false;
    if (*m_overBudget)
        return false;
    fz_context* ctx = threadContext();
    fz_display_list* list = m_list.get();
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    BudgetScope budget(BudgetScope::Work::Drawing);
    const Status status = guarded(ctx, [&] {
        pixmap = whitePixmapOver(ctx, into);
        // Placing the pixmap at `origin` makes the draw device fill only that part of the scaled
        // page. For example, origin (512, 0) at scale 2 starts at page point 256 across.
        pixmap->x = origin.x();
        pixmap->y = origin.y();
        device = fz_new_draw_device(ctx, fz_scale(float(scale), float(scale)), pixmap);
        fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, budget.cookie());
        fz_close_device(ctx, device);
    });
    // Released outside the guard, so they are dropped even when drawing throws partway.
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    // The pictures of a page that take too long to decode once do so at every scale and in every tile.
    if (budget.exceeded())
        *m_overBudget = true;
    return status && !budget.exceeded();
}

// Each call runs the whole survey again; nothing is cached.
bool DisplayList::showsOnePicture() const {
    return census().onePicture;
}

double DisplayList::largestPictureScale() const {
    return census().pictureScale;
}

// The page's bounds are taken from the list itself, so a picture is measured against what the list
// covers.
DisplayList::Census DisplayList::census() const {
    if (!m_list)
        return {};
    fz_context* ctx = threadContext();
    fz_display_list* list = m_list.get();
    DrawingCensus* device = nullptr;
    fz_rect page = fz_empty_rect;
    BudgetScope budget;
    const Status status = guarded(ctx, [&] {
        device = fz_new_derived_device(ctx, DrawingCensus);
        device->base.fill_image = countPicture;
        device->base.fill_path = countPath;
        device->base.stroke_path = countStroke;
        device->base.fill_text = countText;
        device->base.stroke_text = countStrokedText;
        device->base.fill_shade = countShade;
        device->base.fill_image_mask = countMask;
        page = fz_bound_display_list(ctx, list);
        fz_run_display_list(ctx, list, &device->base, fz_identity, fz_infinite_rect, budget.cookie());
        fz_close_device(ctx, &device->base);
    });
    Census result;
    if (status && !budget.exceeded()) {
        // For example, on a 600×800 page (480000 square points), one picture covering 478000 of it
        // is 99.6 percent and counts as a scan. The last test rules out a list with empty bounds.
        result.onePicture = device->pictures == 1 && device->otherMarks == 0 &&
                            area(fz_intersect_rect(device->pictureArea, page)) >= 0.99 * area(page) &&
                            area(page) > 0;
        result.pictureScale = device->pictureScale;
    }
    // `device` is still null when its creation threw.
    fz_drop_device(ctx, device ? &device->base : nullptr);
    return result;
}

bool Document::isTooLargeToDraw(const PageHandle& page) const {
    Access a(*this);
    return a.impl().overBudgetPages.count(page.objectNumber()) > 0;
}

void Document::setTooLargeToDraw(int index) {
    const PageHandle handle = page(index);
    Access a(*this);
    // A handle with no object number is not recorded, since the set is keyed by object number.
    if (handle.objectNumber() > 0)
        a.impl().overBudgetPages.insert(handle.objectNumber());
}

Result<DisplayList> Document::displayList(int index) const {
    return DisplayList::record(*this, index, DisplayList::Layers::PageAndAnnotations);
}

Result<DisplayList> DisplayList::record(const Document& document, int index, Layers layers) {
    return record(document, index, layers, false);
}

Result<DisplayList> DisplayList::recordAtAGlance(const Document& document, int index) {
    return record(document, index, Layers::PageAndAnnotations, true);
}

// Geometry is checked before the page is loaded. The device is dropped on every path. The list is
// dropped on failure and otherwise adopted by the DisplayList.
Result<DisplayList> DisplayList::record(const Document& document, int index, Layers layers, bool glance) {
    auto geometry = document.geometry(index);
    if (!geometry)
        return geometry.error();
    Access a(document);
    Status status;
    LoadedPage page(a, index, &status);
    if (!status)
        return status.error();
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    status = withinPageBudget(
        a, index, page,
        [&](fz_cookie* cookie) {
            list = fz_new_display_list(a.ctx, fz_bound_page(a.ctx, page.fz()));
            device = fz_new_list_device(a.ctx, list);
            // Contents only: the page's annotations are not run.
            if (layers == Layers::ContentsOnly)
                fz_run_page_contents(a.ctx, page.fz(), device, fz_identity, cookie);
            else
                fz_run_page(a.ctx, page.fz(), device, fz_identity, cookie);
            fz_close_device(a.ctx, device);
        },
        glance ? BudgetScope::Work::Glance : BudgetScope::Work::Reading);
    fz_drop_device(a.ctx, device);
    if (!status) {
        fz_drop_display_list(a.ctx, list);
        return status.error();
    }
    return DisplayList(list, geometry.value());
}

} // namespace zepla::pdf
