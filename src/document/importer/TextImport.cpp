#include "document/importer/TextImport.h"

#include "convert/TextEncoding.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <memory>

namespace zepla::document {

namespace {

// The page and the rectangle of text on it, in points.
constexpr double pageWidth = 612, pageHeight = 792, margin = 54;
constexpr double textWidth = pageWidth - 2 * margin, textHeight = pageHeight - 2 * margin;
constexpr double bodyPointSize = 12;
// Reading and decoding is this share of the work; laying out and drawing the pages is the rest.
constexpr double readingShare = 0.1;

// A text document that loads nothing from the network: only ordinary files in the HTML's own folder and
// below, as a page saved by a browser keeps its pictures in a folder beside it. Addresses that lead
// elsewhere on this machine, through "..", an absolute path or a link, load nothing either.
class OfflineTextDocument : public QTextDocument {
public:
    explicit OfflineTextDocument(const QString& folder)
        : m_folder(QFileInfo(folder).canonicalFilePath()),
          m_base(QUrl::fromLocalFile(m_folder + QLatin1Char('/'))) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        const QString path = allowedPath(name);
        if (type == QTextDocument::ImageResource) {
            // A picture refused is an empty one: given none, Qt would load the address itself.
            const QImage image = path.isEmpty() ? QImage() : QImage(path);
            return image.isNull() ? blankImage() : image;
        }
        QFile file(path);
        return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? QVariant(file.readAll()) : QVariant();
    }

private:
    // The file an address names when it lies in the folder or below, or an empty string.
    QString allowedPath(const QUrl& name) const {
        const QUrl resolved = m_base.resolved(name);
        if (m_folder.isEmpty() || !resolved.isLocalFile())
            return {};
        const QFileInfo info(resolved.toLocalFile());
        const QString canonical = info.canonicalFilePath();
        constexpr qint64 largestResource = 64 * 1024 * 1024;
        if (!canonical.startsWith(m_folder + QLatin1Char('/')) || !info.isFile() ||
            info.size() > largestResource)
            return {};
        return canonical;
    }

    static QImage blankImage() {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }

    QString m_folder; // canonical, without a final slash
    QUrl m_base;
};

// Background colours of characters, paragraphs, frames and table cells are dropped, so pages stay white.
void clearBackgrounds(QTextDocument& document) {
    std::vector<std::pair<int, int>> coloured; // fragments: position, length
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) {
            QTextBlockFormat format = block.blockFormat();
            format.clearBackground();
            QTextCursor(block).setBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush))
                coloured.emplace_back(it.fragment().position(), it.fragment().length());
    }
    for (const auto& [position, length] : coloured) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        format.clearBackground();
        cursor.setCharFormat(format);
    }
    std::vector<QTextFrame*> frames{document.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        QTextFrameFormat format = frame->frameFormat();
        format.clearBackground();
        frame->setFrameFormat(format);
        if (auto* table = qobject_cast<QTextTable*>(frame))
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextCharFormat cellFormat = cell.format();
                    cellFormat.clearBackground();
                    cell.setFormat(cellFormat);
                }
        for (QTextFrame* child : frame->childFrames())
            frames.push_back(child);
    }
}

// A line feed at the end of a file ends its last line; it starts no empty line of its own, which would
// take a page by itself when the lines before it fill their pages exactly.
QString withoutFinalLineFeed(QString text) {
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    return text;
}

QString writePages(QTextDocument& text, const QString& pdfPath, const ImportProgress& progress) {
    QPdfWriter writer(pdfPath);
    writer.setResolution(72); // one unit of the painter is one point
    writer.setCreator(QStringLiteral("Zepla"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(margin, margin, margin, margin), QPageLayout::Point));
    text.documentLayout()->setPaintDevice(&writer);
    text.setDocumentMargin(0);
    text.setPageSize(QSizeF(textWidth, textHeight));

    QPainter painter;
    if (!painter.begin(&writer))
        return QStringLiteral("The PDF could not be written.");
    const int pages = text.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (progress.isCancelled())
            return QStringLiteral("The conversion was cancelled.");
        if (page > 0)
            writer.newPage();
        const QRectF area(0, page * textHeight, textWidth, textHeight);
        painter.save();
        painter.translate(0, -area.top());
        // Lines are laid out so none straddles a page edge; a line starting exactly at the edge belongs to
        // the next page, and the drawing area stops short of it.
        text.drawContents(&painter, area.adjusted(0, 0.5, 0, -0.5));
        painter.restore();
        progress(readingShare + (1 - readingShare) * (page + 1) / pages);
    }
    if (!painter.end())
        return QStringLiteral("The PDF could not be written.");
    return {};
}

} // namespace

QString textToPdf(const QString& path, const QString& pdfPath, const ImportProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file could not be read: %1").arg(file.errorString());
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool isHtml = extension == QLatin1String("html") || extension == QLatin1String("htm");
    const auto decoded = platform::decodeText(file.readAll(), isHtml);
    file.close();
    if (!decoded)
        return decoded.error();
    progress(readingShare / 2);

    OfflineTextDocument text(QFileInfo(path).absolutePath());
    QFont body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    body.setPointSizeF(bodyPointSize);
    text.setDefaultFont(body);
    if (isHtml) {
        text.setHtml(decoded->text);
        clearBackgrounds(text);
    } else {
        text.setPlainText(withoutFinalLineFeed(decoded->text));
    }
    progress(readingShare);
    return writePages(text, pdfPath, progress);
}

} // namespace zepla::document
