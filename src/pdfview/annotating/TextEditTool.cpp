// In-place text editing of the annotating view: a click in text-editing mode picks the line under the point
// and opens an editor over it showing the whole line, in the face the commit will set it in: the page's own
// font where it can be used, else the installed face closest to the line's dominant run. Committing
// (TextEditCommit.cpp) replaces the line in the page's content. Esc, or an empty commit, leaves the page as
// it was.
#include "AnnotatingPDFView.h"

#include "annotations/LineReplacement.h"
#include "annotations/ReplacementFont.h"
#include "document/pages/PDFPageRasterizer.h"

#include <QFontDatabase>
#include <QRawFont>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace zepla::pdfview {

namespace {

constexpr qreal minimumEditorWidth = 80;

// The first character of the line that shows something.
const pdf::TextChar* firstVisibleChar(const pdf::TextLine& line) {
    for (const pdf::TextChar& c : line.chars) {
        if (!QChar::isSpace(c.character))
            return &c;
    }
    return nullptr;
}

// The first visible character of the line's dominant run: the font most of its visible glyphs are set in
// (the first such font where two have as many), so that one bold word does not make a regular line bold.
const pdf::TextChar& dominantChar(const pdf::TextLine& line) {
    std::map<QString, int> counts;
    for (const pdf::TextChar& c : line.chars) {
        if (!QChar::isSpace(c.character))
            ++counts[c.fontName];
    }
    const pdf::TextChar* best = firstVisibleChar(line);
    for (const pdf::TextChar& c : line.chars) {
        if (!QChar::isSpace(c.character) && counts[c.fontName] > counts[best->fontName])
            best = &c;
    }
    return *best;
}

// The part of a line around a point that no column gutter breaks. The reading joins two table cells or two
// columns on one baseline into one line where they stand less than about an em apart, but each is its own
// line to edit, so that Ctrl+A and the commit take the clicked words only. A gutter is a gap wider than
// twice the line's narrowest word space (a space is at most a third of an em in text faces, plus the
// letters' tracking) and wider than half an em: a double space after a full stop, or the word spaces of a
// letter-spaced heading, stay within the line. Glyphs are taken by where they stand along the line,
// whichever order the reading gives them in.
pdf::TextLine partAt(const pdf::TextLine& line, const QTransform& toLine, const QPointF& pagePoint) {
    struct Extent {
        qreal left;
        qreal right;
        qreal size;
    };
    std::vector<Extent> glyphs;
    for (const pdf::TextChar& c : line.chars) {
        if (!QChar::isSpace(c.character)) {
            const QRectF box = toLine.mapRect(c.box);
            glyphs.push_back({box.left(), box.right(), c.fontSize});
        }
    }
    std::sort(glyphs.begin(), glyphs.end(), [](const Extent& a, const Extent& b) { return a.left < b.left; });
    // In ems: the gaps between glyphs, the narrowest of them (the letters' own tracking, 0 in most text),
    // and the narrowest that a word space makes wider.
    std::vector<qreal> gaps;
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        gaps.push_back((glyphs[i].left - glyphs[i - 1].right) / std::max(glyphs[i].size, 1.0));
    const qreal tracking = gaps.empty() ? 0 : std::max(0.0, *std::min_element(gaps.begin(), gaps.end()));
    qreal wordSpace = 1;
    for (const qreal gap : gaps) {
        if (gap > tracking + 0.15)
            wordSpace = std::min(wordSpace, gap);
    }
    const qreal gutter = std::max(2.1 * std::min(wordSpace, tracking + 1.0 / 3), tracking + 0.5);
    const qreal x = toLine.map(pagePoint).x();
    std::optional<Extent> part;
    for (const Extent& g : glyphs) {
        if (part && g.left - part->right <= gutter * std::max(part->size, g.size)) {
            part->right = std::max(part->right, g.right);
            part->size = std::max(part->size, g.size);
            continue;
        }
        if (part && x < (part->right + g.left) / 2)
            break;
        part = g;
    }
    if (!part)
        return line;
    pdf::TextLine picked;
    picked.direction = line.direction;
    for (const pdf::TextChar& c : line.chars) {
        const qreal middle = toLine.mapRect(c.box).center().x();
        if (middle < part->left || middle > part->right)
            continue;
        picked.chars.push_back(c);
        picked.box = picked.box.isNull() ? c.box : picked.box.united(c.box);
    }
    return picked.chars.empty() ? line : picked;
}

// The visible characters standing first and last along the way the line reads on the page: a
// right-to-left line comes from the reading in its logical order, its first character on the right.
std::pair<const pdf::TextChar*, const pdf::TextChar*> lineEnds(const pdf::TextLine& line) {
    const auto along = [&](const pdf::TextChar& c) {
        return c.origin.x() * line.direction.x() + c.origin.y() * line.direction.y();
    };
    const pdf::TextChar* first = nullptr;
    const pdf::TextChar* last = nullptr;
    for (const pdf::TextChar& c : line.chars) {
        if (QChar::isSpace(c.character))
            continue;
        if (!first || along(c) < along(*first))
            first = &c;
        if (!last || along(c) > along(*last))
            last = &c;
    }
    return {first, last};
}

// The way the line runs, in degrees counter-clockwise from page space's x axis: from its first to its last
// glyph along it, or where it has only one, the way the page's turn makes text upright.
qreal lineDirection(const pdf::TextLine& line, int pageRotation) {
    const auto [first, last] = lineEnds(line);
    const QLineF run(first->origin, last->origin);
    return run.length() > 1 ? qRadiansToDegrees(std::atan2(run.dy(), run.dx())) : pageRotation;
}

// A font file as a Qt font, for the editor: the face the committed text will show, its family and its
// style (a family holds several files).
QFont editorFont(const QString& file, qreal size) {
    static std::map<QString, QString> families;
    auto found = families.find(file);
    if (found == families.end()) {
        const QStringList loaded =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
        found = families.emplace(file, loaded.value(0)).first;
    }
    if (found->second.isEmpty()) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(size);
        return font;
    }
    QFont font(found->second);
    font.setStyleName(QRawFont(file, size).styleName());
    font.setPointSizeF(size);
    return font;
}

} // namespace

QFont AnnotatingPDFView::fallbackFont(qreal lineHeight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(std::max(std::min(lineHeight * 0.8, 72.0), 9.0));
    return font;
}

QColor AnnotatingPDFView::sampleBackgroundColor(const QRectF& area, const QImage& page,
                                                const QRectF& mediaBox) {
    if (page.isNull())
        return Qt::white;
    std::map<int, int> counts;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 8; ++i) {
            // Page space to the render's pixels: the media box's origin is the image's lower left.
            const long x = std::lround(area.left() + (i + 0.5) * 0.125 * area.width() - mediaBox.left());
            const long y = std::lround(mediaBox.bottom() - (area.top() + ((j + 0.5) / 6) * area.height()));
            if (x < 0 || y < 0 || x >= page.width() || y >= page.height())
                continue;
            const QColor c = page.pixelColor(int(x), int(y));
            const int key = int(std::lround(c.redF() * 15)) * 256 + int(std::lround(c.greenF() * 15)) * 16 +
                            int(std::lround(c.blueF() * 15));
            ++counts[key];
        }
    }
    if (counts.empty())
        return Qt::white;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const int key = most->first;
    return QColor::fromRgbF(float((key >> 8) & 15) / 15, float((key >> 4) & 15) / 15, float(key & 15) / 15);
}

QColor AnnotatingPDFView::contrastingTextColor(const QColor& background) {
    const double luminance =
        0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return luminance < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

void AnnotatingPDFView::beginTextEdit(const QPointF& viewPoint) {
    if (!document())
        return;
    const int pageIndex = pageForPoint(viewPoint, false);
    if (pageIndex < 0)
        return;
    auto structured = document()->structuredText(pageIndex);
    if (!structured)
        return;
    const PageText text = PageText::from(structured.value());
    const QPointF pagePoint = convertToPage(viewPoint, pageIndex);
    const auto [from, to] = lineAt(text, pageIndex, pagePoint);
    if (from.isNull())
        return;
    const pdf::TextLine line =
        partAt(text.lines[std::size_t(from.line)], text.toLine[std::size_t(from.line)], pagePoint);
    // Only a click on the line itself: beside or between lines starts nothing.
    if (line.text().trimmed().isEmpty() || !firstVisibleChar(line) ||
        !line.box.adjusted(-2, -2, 2, 2).contains(pagePoint))
        return;
    startTextEditEditor(line, pageIndex);
}

void AnnotatingPDFView::startTextEditEditor(const pdf::TextLine& line, int pageIndex) {
    commitTextEditEditor();
    const pdf::TextChar& dominant = dominantChar(line);
    const QString original = line.text();
    const auto foundFont = document()->fontAt(pageIndex, dominant.box.center());
    const pdf::PageFont pageFont = foundFont ? foundFont.value().value_or(pdf::PageFont{}) : pdf::PageFont{};
    const qreal size =
        dominant.fontSize > 0 ? dominant.fontSize : fallbackFont(line.box.height()).pointSizeF();
    const auto geometry = document()->geometry(pageIndex);
    const QRectF mediaBox = geometry ? geometry.value().mediaBox : QRectF();
    // Sampled around the line, its height above and below as well as over it: over the line alone the samples
    // fall mostly on ink where the glyphs fill their boxes (TeX's bitmap fonts), and ink is no background.
    const qreal margin = line.box.height();
    const QColor background =
        sampleBackgroundColor(line.box.adjusted(0, -margin, 0, margin),
                              document::PDFPageRasterizer::render(*document(), pageIndex, 1), mediaBox);
    annotations::LineReplacement replacement;
    replacement.size = size;
    replacement.color = contrastingTextColor(background);
    replacement.baselineStart = lineEnds(line).first->origin;
    replacement.degrees = lineDirection(line, geometry ? geometry.value().rotation : 0);

    // The whole line on one row, over the old words until the edit commits or is cancelled.
    auto* editor = new InlineFreeTextEditor(viewport());
    editor->setLineWrapMode(QTextEdit::NoWrap);
    editor->setPlainText(original);
    m_textEditEditor = editor;
    m_textEditFont = pageFont;
    m_textEditReplacement = replacement;
    m_textEditFaceFile.clear();
    showReplacementFace();
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, contrastingTextColor(background));
    palette.setColor(QPalette::Base, background);
    editor->setPalette(palette);
    editor->setAutoFillBackground(true);
    editor->setTextInset(6 * scaleFactor(), 4 * scaleFactor());
    QRectF frame = convertRectFromPage(line.box, pageIndex);
    const qreal textWidth = QFontMetricsF(editor->font()).horizontalAdvance(original);
    frame.setLeft(frame.left() - 6 * scaleFactor());
    frame.setWidth(
        std::max({frame.width() + 12 * scaleFactor(), textWidth + 16 * scaleFactor(), minimumEditorWidth}));
    const qreal height = editor->lineHeight() + 8 * scaleFactor();
    frame = QRectF(frame.left(), frame.center().y() - height / 2, frame.width(), height);
    // The editor always runs across the screen; a line on a turned page, or one wider than the window, would
    // leave it partly outside: it is kept in view, and scrolls the line within itself where it must.
    const QRectF visible = viewport()->rect();
    frame.setWidth(std::min(frame.width(), visible.width()));
    frame.moveLeft(std::clamp(frame.left(), visible.left(), visible.right() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), visible.top(), std::max(visible.top(), visible.bottom() - height)));
    editor->setGeometry(frame.toAlignedRect());
    editor->open(
        this, [this] { commitTextEditEditor(); }, [this] { cancelTextEdit(); });
    editor->selectAll();
    m_textEditPage = pageIndex;
    m_textEditLine = line;
    m_textEditBackground = background;
    connect(editor, &QTextEdit::textChanged, this, &AnnotatingPDFView::showReplacementFace);
    setOpenEditor(InlineEditor::textEdit, [this] { commitTextEditEditor(); });
    viewport()->update();
}

void AnnotatingPDFView::showReplacementFace() {
    if (!m_textEditEditor)
        return;
    const QString file = annotations::replacementFontFile(m_textEditFont, m_textEditEditor->trimmedText());
    if (file == m_textEditFaceFile)
        return;
    m_textEditFaceFile = file;
    m_textEditEditor->setFont(zoomedFont(editorFont(file, m_textEditReplacement.size)));
}

void AnnotatingPDFView::removeTextEditEditor() {
    clearOpenEditor(InlineEditor::textEdit);
    if (m_textEditEditor) {
        m_textEditEditor->dismiss();
        setFocus(Qt::OtherFocusReason);
    }
    m_textEditEditor = nullptr;
    m_textEditPage = -1;
}

// Nothing was changed yet: the page stays as it was and nothing is left to undo.
void AnnotatingPDFView::cancelTextEdit() {
    removeTextEditEditor();
    viewport()->update();
}

} // namespace zepla::pdfview
