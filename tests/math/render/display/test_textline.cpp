// The text line under line displays: glyphs from the math font's character map or a fallback font, kerns,
// exact ink bounds and one glyph run per font and colour.
#include "TypesetTestSupport.h"

#include "../../../support/PinnedFonts.h"
#include "display/FallbackFonts.h"
#include "display/MTCTLineDisplay.h"
#include "display/MTMathListDisplay.h"
#include "display/MTTextLine.h"

#include <QTest>

#include <algorithm>

using namespace zepla::math;
using namespace typesettest;

namespace {

// The text fonts a character the math fonts lack may come from: these and no others.
const bool pinned = pinnedfonts::pin(QStringList{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
});

// Every text line of a display tree, nested lists and scripts included.
void collectLines(const MTDisplay& display, std::vector<const MTCTLineDisplay*>& lines) {
    if (const auto* line = dynamic_cast<const MTCTLineDisplay*>(&display))
        lines.push_back(line);
    if (const auto* list = dynamic_cast<const MTMathListDisplay*>(&display))
        for (const MTDisplayPtr& child : list->subDisplays())
            collectLines(*child, lines);
}

// The pixels of an image that are not white.
int inkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return count;
}

MTAttributedString stringOf(const QString& text) {
    MTAttributedString string;
    string.append(text);
    string.setFont(defaultFont()->ctFont());
    return string;
}

qreal advanceOf(char32_t code) {
    const auto& font = *defaultFont()->ctFont();
    return font.advance(font.glyphForCodePoint(code));
}

} // namespace

class TestTextLine : public QObject {
    Q_OBJECT

private slots:
    void widthIsAdvancesAndKerns() {
        MTAttributedString string = stringOf("a");
        string.kernLastCharacter(3);
        string.kernLastCharacter(4);
        string.append(QStringLiteral("b"));
        const MTTextLine line(string);
        QCOMPARE(line.width(), advanceOf(U'a') + 4 + advanceOf(U'b'));
        QCOMPARE(line.glyphRuns().size(), std::size_t(1));
        QCOMPARE(line.glyphs().at(1).x, advanceOf(U'a') + 4);
    }

    // A kern after a character of two code points follows the whole character once.
    void kernFollowsTheWholeCharacter() {
        MTAttributedString string = stringOf(QString::fromUcs4(U"\U0001D465"));
        string.kernLastCharacter(5);
        string.append(QStringLiteral("b"));
        const MTTextLine line(string);
        QCOMPARE(line.width(), advanceOf(U'\U0001D465') + 5 + advanceOf(U'b'));
    }

    void inkBoundsAreTheExactGlyphExtents() {
        const auto& font = *defaultFont()->ctFont();
        const QRectF y = font.boundingRect(font.glyphForCodePoint(U'y'));
        const MTTextLine line(stringOf("ay"));
        const QRectF ink = line.inkBounds();
        QCOMPARE(ink.top(), y.top());
        QVERIFY(ink.top() < 0);
        QCOMPARE(ink.left() + ink.width(), advanceOf(U'a') + y.left() + y.width());
        QVERIFY(MTTextLine(stringOf(" ")).inkBounds().isNull());
    }

    void charactersTheMathFontLacksComeFromAFallback() {
        QVERIFY(pinned);
        const auto& math = *defaultFont()->ctFont();
        QCOMPARE(math.glyphForCodePoint(U'ж'), quint16(0));
        const MTTextLine line(stringOf(QStringLiteral("xжx")));
        QCOMPARE(line.glyphRuns().size(), std::size_t(3));
        const auto& cyrillic = line.glyphRuns().at(1);
        QVERIFY(cyrillic.font->face() != math.face());
        const quint32 cyrillicGlyph = line.glyphs(cyrillic).front().glyph;
        QVERIFY(cyrillicGlyph != 0);
        const qreal advance = cyrillic.font->advance(quint16(cyrillicGlyph));
        QVERIFY(advance > 5);
        QCOMPARE(line.width(), 2 * advanceOf(U'x') + advance);
        QVERIFY(line.inkBounds().width() > 2 * advanceOf(U'x'));
    }

    // A text font stands in at the size where its x-height is the math font's: the Cyrillic х is as tall
    // as the Latin x beside it.
    void fallbackTextIsScaledToTheMathXHeight() {
        const MTTextLine line(stringOf(QStringLiteral("xх")));
        QCOMPARE(line.glyphRuns().size(), std::size_t(2));
        const auto& latin = line.glyphRuns().at(0);
        const auto& cyrillic = line.glyphRuns().at(1);
        const QRectF latinInk = latin.font->boundingRect(quint16(line.glyphs(latin).front().glyph));
        const QRectF cyrillicInk = cyrillic.font->boundingRect(quint16(line.glyphs(cyrillic).front().glyph));
        QVERIFY(cyrillic.font->pointSize() < latin.font->pointSize());
        // y upward: a rectangle's top edge is its y plus its height.
        const qreal latinTop = latinInk.y() + latinInk.height();
        const qreal cyrillicTop = cyrillicInk.y() + cyrillicInk.height();
        QVERIFY(qAbs(cyrillicTop - latinTop) < 0.02 * latinTop);
    }

    // A math font without math-italic letters (Euler) borrows them from the default math font at its own
    // size before any text font.
    void lettersAMathFontLacksComeFromTheDefaultMathFont() {
        const auto euler = MTFontManager::manager()->eulerFont(20);
        const QString italicX = QString::fromUcs4(U"\U0001D465");
        QCOMPARE(euler->ctFont()->glyphForCodePoint(U'\U0001D465'), quint16(0));
        MTAttributedString string;
        string.append(italicX);
        string.setFont(euler->ctFont());
        const MTTextLine line(string);
        QCOMPARE(line.glyphRuns().size(), std::size_t(1));
        const auto& run = line.glyphRuns().front();
        QCOMPARE(run.font->face(), defaultFont()->ctFont()->face());
        QCOMPARE(run.font->pointSize(), 20.0);
        QVERIFY(line.glyphs(run).front().glyph != 0);
    }

    // Letters of scripts no math font has (Hebrew, Devanagari) are read as characters and drawn from the
    // text font that has them, in scripts and \text alike: every one is in a line, has a glyph, and adds
    // ink to the formula drawn without it.
    void everyScriptIsDrawn_data() {
        QTest::addColumn<QString>("latex");
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("letters");
        QTest::newRow("Hebrew subscript")
            << QString::fromUtf8("\\alpha_{ש}") << "\\alpha" << QString::fromUtf8("ש");
        QTest::newRow("Hebrew letters")
            << QString::fromUtf8("x_{שלום}+1") << "x+1" << QString::fromUtf8("שלום");
        QTest::newRow("Devanagari superscript")
            << QString::fromUtf8("e^{क}") << "e" << QString::fromUtf8("क");
        QTest::newRow("Devanagari in text")
            << QString::fromUtf8("\\text{कमल} = y") << "= y" << QString::fromUtf8("कमल");
        QTest::newRow("aleph beside Hebrew")
            << QString::fromUtf8("\\aleph_0 < בּ") << "\\aleph_0 <" << QString::fromUtf8("בּ");
    }

    void everyScriptIsDrawn() {
        QFETCH(QString, latex);
        QFETCH(QString, bare);
        QFETCH(QString, letters);
        const auto display = layoutLatex(latex);
        QVERIFY(display);
        std::vector<const MTCTLineDisplay*> lines;
        collectLines(*display, lines);
        QString text;
        for (const MTCTLineDisplay* line : lines) {
            for (const MTMathAtomPtr& atom : line->atoms())
                text += atom->nucleus();
            const MTTextLine set = line->line();
            for (const auto& glyph : set.glyphs())
                QVERIFY2(glyph.glyph != 0, qPrintable(text));
        }
        QVERIFY2(text.contains(letters), qPrintable(text));
        const QSize size(200, 100);
        const QPoint origin(20, 60);
        QVERIFY(inkPixels(render(*display, size, origin)) >
                inkPixels(render(*layoutLatex(bare), size, origin)) + 10);
    }

    // A text font shapes the run of characters it draws, as the script needs: Devanagari's short i is
    // drawn before the consonant it follows, a conjunct is one glyph, and a Hebrew word reads from the right.
    void textFontsShapeTheirRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawnFirst"); // the character whose glyph is leftmost; empty: not checked
        QTest::addColumn<bool>("fewerGlyphs");   // fewer glyphs than code points
        QTest::newRow("short i before its consonant") << QString::fromUtf8("कि") << "" << false;
        QTest::newRow("a conjunct") << QString::fromUtf8("क्ष") << "" << true;
        QTest::newRow("Hebrew from the right")
            << QString::fromUtf8("שלום") << QString::fromUtf8("ם") << false;
    }
    void textFontsShapeTheirRuns() {
        QFETCH(QString, text);
        QFETCH(QString, drawnFirst);
        QFETCH(bool, fewerGlyphs);
        const MTTextLine line(stringOf(text));
        QCOMPARE(line.glyphRuns().size(), std::size_t(1));
        const auto& run = line.glyphRuns().front();
        QVERIFY(run.font->face() != defaultFont()->ctFont()->face());
        std::vector<MTTextLine::PlacedGlyph> glyphs(line.glyphs(run).begin(), line.glyphs(run).end());
        std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        const quint16 firstCharacter = run.font->glyphForCodePoint(text.toUcs4().front());
        if (fewerGlyphs)
            QVERIFY(glyphs.size() < std::size_t(text.toUcs4().size()));
        else if (drawnFirst.isEmpty())
            QVERIFY(glyphs.front().glyph != firstCharacter);
        else
            QCOMPARE(glyphs.front().glyph, quint32(run.font->glyphForCodePoint(drawnFirst.toUcs4().front())));
        for (const auto& glyph : glyphs)
            QVERIFY(glyph.glyph != 0);
    }

    // A character no installed font has (a CJK ideograph, among the fonts pinned here) leaves a box where it
    // stands, measured with the line and drawn in its colour, instead of a blank; blanks, joiners and
    // variation selectors that no font has stay unseen.
    void aCharacterNoFontHasLeavesABox() {
        QVERIFY(pinned);
        const QString ideograph = QString::fromUtf8("速");
        QVERIFY(textFaceCovering(U'速') == nullptr);
        const MTTextLine bare(stringOf("x"));
        const MTTextLine line(stringOf("x" + ideograph));
        QVERIFY(line.width() > bare.width());
        QVERIFY(line.inkBounds().right() > bare.inkBounds().right() + line.width() / 4);
        QVERIFY(line.inkBounds().height() > 0);
        const QSize size(200, 100);
        const QPoint origin(20, 60);
        QVERIFY(inkPixels(render(*layoutLatex("x_{" + ideograph + "}"), size, origin)) >
                inkPixels(render(*layoutLatex("x"), size, origin)) + 10);
        MTAttributedString red = stringOf("x");
        red.append(ideograph, QColor(Qt::red));
        QImage boxed(size, QImage::Format_ARGB32_Premultiplied);
        boxed.fill(Qt::white);
        {
            QPainter painter(&boxed);
            painter.translate(origin);
            MTGraphicsContext context(painter);
            MTTextLine(red).draw(context, QPointF());
        }
        int redPixels = 0;
        for (int y = 0; y < boxed.height(); ++y)
            for (int x = 0; x < boxed.width(); ++x) {
                const QColor c = boxed.pixelColor(x, y);
                redPixels += c.red() > 200 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
            }
        QVERIFY2(redPixels > 10, qPrintable(QString::number(redPixels)));
        for (const char32_t unseen : {U'\u200D', U'\uFE0F', U'\u2028'}) {
            const MTTextLine invisible(stringOf("x" + QString::fromUcs4(&unseen, 1)));
            QCOMPARE(invisible.inkBounds(), bare.inkBounds());
        }
    }

    void oneRunPerColorRange() {
        MTAttributedString string = stringOf("a");
        string.append(QStringLiteral("bc"), QColor(Qt::red));
        string.append(QStringLiteral("d"));
        const MTTextLine line(string);
        QCOMPARE(line.glyphRuns().size(), std::size_t(3));
        QCOMPARE(line.glyphRuns().at(1).count, 2);
        QCOMPARE(line.glyphRuns().at(1).color, std::optional(QColor(Qt::red)));
        QVERIFY(!line.glyphRuns().at(0).color);
        string.setForegroundColor(Qt::blue);
        QCOMPARE(MTTextLine(string).glyphRuns().size(), std::size_t(1));
    }

    void colouredRunsDrawInTheirColours() {
        MTAttributedString string = stringOf("");
        string.append(QStringLiteral("MM"), QColor(Qt::red));
        string.append(QStringLiteral("MM"), QColor(Qt::blue));
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        MTGraphicsContext context(painter);
        MTTextLine(string).draw(context, {5, -40});
        painter.end();
        const QImage left = image.copy(0, 0, 5 + int(2 * advanceOf(U'M')), 60);
        const QImage right = image.copy(6 + int(2 * advanceOf(U'M')), 0, 60, 60);
        QVERIFY(hasPixelOf(left, Qt::red));
        QVERIFY(!hasPixelOf(left, Qt::blue));
        QVERIFY(hasPixelOf(right, Qt::blue));
        QVERIFY(!hasPixelOf(right, Qt::red));
    }
};

QTEST_MAIN(TestTextLine)
#include "test_textline.moc"
