#include "tools/DocumentIndex.h"

#include "text/GraphemeText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zepla::ai::DocumentIndex {

namespace {

void flatten(const std::vector<pdf::OutlineItem>& items, QList<OutlineEntry>& entries) {
    for (const pdf::OutlineItem& item : items) {
        if (!graphemes::trimmedHorizontally(item.title).isEmpty()) {
            pdf::OutlineItem leaf = item;
            leaf.children.clear();
            entries.append({item.title, std::move(leaf)});
        }
        flatten(item.children, entries);
    }
}

// The form titles and queries are compared in: compatibility-decomposed, without accents, case folded
// (ß as ss), trimmed.
QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    }
    return graphemes::trimmedHorizontally(bare.toUpper().toLower());
}

// The runs of letters and digits, in order.
QStringList words(const QString& foldedText) {
    QStringList list;
    QString word;
    for (const QChar c : foldedText) {
        if (c.isLetterOrNumber() || c.isSurrogate()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            list.append(std::exchange(word, QString()));
        }
    }
    if (!word.isEmpty())
        list.append(word);
    return list;
}

// The most words of `a` that appear one after another, in the same order, in `b`.
qsizetype longestSharedRun(const QStringList& a, const QStringList& b) {
    qsizetype longest = 0;
    QList<qsizetype> previous(b.size() + 1, 0);
    for (const QString& word : a) {
        QList<qsizetype> current(b.size() + 1, 0);
        for (qsizetype j = 0; j < b.size(); ++j) {
            if (word == b[j]) {
                current[j + 1] = previous[j] + 1;
                longest = std::max(longest, current[j + 1]);
            }
        }
        previous = std::move(current);
    }
    return longest;
}

} // namespace

QList<OutlineEntry> flattenedOutline(const pdf::Document& document) {
    QList<OutlineEntry> entries;
    flatten(document.outline(), entries);
    return entries;
}

std::optional<OutlineEntry> bestMatch(const QString& query, const QList<OutlineEntry>& entries) {
    const QString q = folded(query);
    if (q.isEmpty())
        return std::nullopt;
    QStringList titles;
    for (const OutlineEntry& entry : entries)
        titles.append(folded(entry.title));

    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (titles[i] == q)
            return entries[i];
    }
    // A title is judged by every word of the query it holds: the one word a short title shares ("function")
    // counts for less than the two a longer one shares ("lapply: apply a function over a list"). Between
    // titles sharing as many words in as long a run, the rarer words in the outline tell more: in a
    // reference manual, "lapply function" means the entry "lapply", not the first of the many titles
    // holding "function"; then the title the query names more of, so "mean" before "weighted.mean".
    const QStringList queryWords = words(q);
    const QSet<QString> distinctQueryWords(queryWords.begin(), queryWords.end());
    QList<QStringList> titleWords;
    QList<QSet<QString>> titleWordSets;
    QHash<QString, int> titlesHolding;
    for (const QString& title : titles) {
        titleWords.append(words(title));
        titleWordSets.append(QSet<QString>(titleWords.last().begin(), titleWords.last().end()));
        for (const QString& word : titleWordSets.last())
            ++titlesHolding[word];
    }
    const auto rarity = [&](const QSet<QString>& shared) {
        double sum = 0;
        for (const QString& word : shared)
            sum += std::log(double(titles.size()) / titlesHolding.value(word));
        return sum;
    };
    struct Score {
        qsizetype shared = 0;
        qsizetype run = 0;
        double rarity = 0;
        qsizetype titleWords = 1;
        // Every part compared in turn: rarities that differ only by the order of their sums are equal, and
        // the title's share of its own words named is compared by cross-multiplying.
        bool beats(const Score& other) const {
            if (shared != other.shared)
                return shared > other.shared;
            if (run != other.run)
                return run > other.run;
            if (std::abs(rarity - other.rarity) > 1e-9)
                return rarity > other.rarity;
            return shared * other.titleWords > other.shared * titleWords;
        }
    };
    qsizetype best = -1;
    Score bestScore;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QSet<QString> shared = QSet<QString>(titleWordSets[i]).intersect(distinctQueryWords);
        if (shared.isEmpty())
            continue;
        const Score score{shared.size(), longestSharedRun(queryWords, titleWords[i]), rarity(shared),
                          titleWordSets[i].size()};
        if (best < 0 || score.beats(bestScore)) {
            best = i;
            bestScore = score;
        }
    }
    if (best >= 0)
        return entries[best];
    // A query that is part of a word of a title ("method" in "Methods and Materials") still finds it.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (titles[i].contains(q))
            return entries[i];
    }
    return std::nullopt;
}

QList<SearchMatch> search(const pdf::Document& document, const QString& query, int limit) {
    QList<SearchMatch> matches;
    const int pages = document.pageCount();
    for (int i = 0; i < pages && matches.size() < limit; ++i) {
        const pdf::Result<QString> pageText = document.pageText(i);
        if (!pageText)
            continue;
        const QString& text = pageText.value();
        const qsizetype start = text.indexOf(query, 0, Qt::CaseInsensitive);
        if (start < 0)
            continue;
        const graphemes::Range range = graphemes::widened(text, start, start + query.size(), excerptContext);
        QString excerpt = text.mid(range.start, range.end - range.start);
        excerpt.replace(u'\n', u' ');
        matches.append({i + 1, std::move(excerpt)});
    }
    return matches;
}

} // namespace zepla::ai::DocumentIndex
