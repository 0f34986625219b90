#include "TextRecognizer.h"

#include "TesseractLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <omp.h>

#include <memory>
#include <optional>

namespace zepla::ocr {

namespace {

// The "language" of Tesseract's orientation and script detection.
const QString orientationData = QStringLiteral("osd");
// Below this, Tesseract's guess of a page's orientation is no better than leaving it as it is: pages with
// little text, or none.
constexpr float minimumOrientationConfidence = 2.0f;

// One engine, initialised for one set of languages, used by the thread that made it.
struct Engine {
    const TesseractLibrary* api = nullptr;
    TessBaseAPI* handle = nullptr;
    QString key; // the data folder and the languages it was made for

    ~Engine() {
        if (handle)
            api->destroy(handle);
    }
};

// Nothing when every language of "eng+deu" has its data installed, else the error to report.
std::optional<Error> missingLanguage(const QString& languages) {
    const QStringList installed = installedLanguages();
    for (const QString& language : languages.split(QLatin1Char('+'))) {
        if (!installed.contains(language))
            return Error{Error::Kind::MissingLanguage,
                         QStringLiteral("The text recognition data for “%1” is not installed (Debian package "
                                        "tesseract-ocr-%1).")
                             .arg(language)};
    }
    return std::nullopt;
}

// The engine of `engine` (one of this thread's) for the languages, made (or remade for other languages) on
// demand.
Result<Engine*, Error> threadEngine(std::unique_ptr<Engine>& engine, const QString& languages) {
    const QString folder = dataFolder();
    const QString key = folder + QLatin1Char('\n') + languages;
    if (engine && engine->key == key)
        return engine.get();
    engine.reset();
    const Result<const TesseractLibrary*, QString> library = tesseract();
    if (!library)
        return Error{Error::Kind::Unavailable, library.error()};
    if (languages != orientationData) {
        if (std::optional<Error> missing = missingLanguage(languages))
            return *missing;
    } else if (!QFileInfo::exists(folder + QStringLiteral("/osd.traineddata"))) {
        return Error{Error::Kind::MissingLanguage,
                     QStringLiteral("The page orientation data is not installed (Debian package "
                                    "tesseract-ocr-osd).")};
    }
    const TesseractLibrary* api = library.value();
    // One engine per thread, and no threads of its own: Tesseract parallelises inside a page with OpenMP, and
    // OMP_THREAD_LIMIT=1 cannot say no from here, since OpenMP reads it when its runtime loads and Qt's
    // hashing library loads the runtime before main() runs. Allowing no active parallel level on this thread
    // has the same effect: each region Tesseract opens here runs on this thread alone.
    omp_set_max_active_levels(0);
    auto made = std::make_unique<Engine>();
    made->api = api;
    made->handle = api->create();
    made->key = key;
    if (!made->handle || api->init(made->handle, QFile::encodeName(folder).constData(),
                                   languages.toUtf8().constData(), tesseract::OEM_DEFAULT) != 0) {
        return Error{Error::Kind::Failed,
                     QStringLiteral("Text recognition could not start for “%1”.").arg(languages)};
    }
    // Scanned pages: find the columns and blocks, as the tesseract command does.
    api->setPageSegMode(made->handle,
                        languages == orientationData ? tesseract::PSM_OSD_ONLY : tesseract::PSM_AUTO);
    engine = std::move(made);
    return engine.get();
}

// This thread's engine of `slot` for the languages, handed `image` scanned at `dpi` (a grey copy of it,
// which Tesseract copies in turn).
Result<Engine*, Error> engineReading(std::unique_ptr<Engine>& slot, const QString& languages,
                                     const QImage& image, int dpi) {
    if (image.isNull())
        return Error{Error::Kind::Failed, QStringLiteral("There is no picture to read.")};
    const Result<Engine*, Error> made = threadEngine(slot, languages);
    if (!made)
        return made.error();
    const Engine& engine = *made.value();
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    engine.api->setImage(engine.handle, grey.constBits(), grey.width(), grey.height(), 1,
                         int(grey.bytesPerLine()));
    engine.api->setSourceResolution(engine.handle, dpi);
    return made;
}

bool isCancelled(void* flag, int) {
    return static_cast<const std::atomic<bool>*>(flag)->load();
}

// The recognised words, grouped into their lines.
std::vector<Line> readLines(const TesseractLibrary& api, TessBaseAPI* handle) {
    std::vector<Line> lines;
    TessResultIterator* it = api.iterator(handle);
    if (!it)
        return lines;
    TessPageIterator* page = api.pageIterator(it);
    bool startsLine = true;
    do {
        startsLine = startsLine || api.isAtBeginningOf(page, tesseract::RIL_TEXTLINE);
        char* utf8 = api.text(it, tesseract::RIL_WORD);
        const QString word = QString::fromUtf8(utf8).trimmed();
        api.deleteText(utf8);
        if (word.isEmpty())
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (startsLine) {
            api.boundingBox(page, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            lines.push_back(Line{{}, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), {}, {}});
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (api.baseline(page, tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2))
                lines.back().baseline = (y1 + y2) / 2.0;
            startsLine = false;
        }
        api.boundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom);
        Line& line = lines.back();
        line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        line.words.push_back(Word{word, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))});
    } while (api.next(it, tesseract::RIL_WORD));
    api.deleteIterator(it);
    return lines;
}

} // namespace

Result<int, Error> uprightTurn(const QImage& image, int dpi) {
    thread_local std::unique_ptr<Engine> detector;
    const Result<Engine*, Error> made = engineReading(detector, orientationData, image, dpi);
    if (!made)
        return made.error();
    Engine* engine = made.value();
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    // Too little text to tell is read as upright, as the tesseract command does.
    const bool found =
        engine->api->detectOrientation(engine->handle, &degrees, &confidence, &script, &scriptConfidence);
    engine->api->clear(engine->handle);
    // Tesseract gives the turn the text has taken, counterclockwise; turning it back is the rest of a circle.
    return found && confidence >= minimumOrientationConfidence ? (360 - degrees) % 360 : 0;
}

QString text(const std::vector<Line>& lines) {
    QStringList texts;
    for (const Line& line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

QString dataFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

QStringList installedLanguages() {
    QStringList languages;
    const QStringList files =
        QDir(dataFolder()).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString language = QFileInfo(file).completeBaseName();
        if (language != QLatin1String("osd"))
            languages.append(language);
    }
    return languages;
}

QString defaultLanguages() {
    QString languages = QStringLiteral("eng");
    const QString local = QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part2T);
    if (!local.isEmpty() && local != languages && installedLanguages().contains(local))
        languages += QLatin1Char('+') + local;
    return languages;
}

Recognition recognize(const QImage& image, int dpi, const QString& languages,
                      const std::atomic<bool>* cancel) {
    thread_local std::unique_ptr<Engine> reader;
    const Result<Engine*, Error> made = engineReading(reader, languages, image, dpi);
    if (!made)
        return made.error();
    Engine* engine = made.value();
    const TesseractLibrary& api = *engine->api;
    ETEXT_DESC* monitor = api.createMonitor();
    if (cancel) {
        api.setCancelFunc(monitor, isCancelled);
        api.setCancelThis(monitor, const_cast<std::atomic<bool>*>(cancel));
    }
    const int status = api.recognize(engine->handle, monitor);
    api.deleteMonitor(monitor);
    Recognition result = Error{Error::Kind::Failed, QStringLiteral("Text recognition failed on this page.")};
    if (cancel && cancel->load())
        result = Error{Error::Kind::Cancelled, QStringLiteral("Text recognition was cancelled.")};
    else if (status == 0)
        result = readLines(api, engine->handle);
    api.clear(engine->handle);
    return result;
}

} // namespace zepla::ocr
