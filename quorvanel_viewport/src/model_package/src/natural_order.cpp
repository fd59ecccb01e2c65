#include <model_package/layer_grouping.h>

#include <vector>

namespace qv {
namespace {

struct Chunk {
    QStringView text;
    bool digits = false;
};

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::vector<Chunk> chunksOf(const QString& text) {
    std::vector<Chunk> chunks;
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isAsciiDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isAsciiDigit(text[end]) == digits) {
            ++end;
        }
        chunks.push_back({QStringView(text).mid(start, end - start), digits});
        start = end;
    }
    return chunks;
}

}  // namespace

bool naturalLess(const QString& a, const QString& b) {
    const QString unspecified = LayerGrouping::unspecifiedName();
    if (a == unspecified || b == unspecified) {
        return a != b && b == unspecified;
    }
    const QString lowerA = a.toLower();
    const QString lowerB = b.toLower();
    const std::vector<Chunk> chunksA = chunksOf(lowerA);
    const std::vector<Chunk> chunksB = chunksOf(lowerB);
    const size_t common = std::min(chunksA.size(), chunksB.size());
    for (size_t i = 0; i < common; ++i) {
        const Chunk& x = chunksA[i];
        const Chunk& y = chunksB[i];
        if (x.digits && y.digits) {
            bool okX = false;
            bool okY = false;
            const qlonglong numberX = x.text.toLongLong(&okX);
            const qlonglong numberY = y.text.toLongLong(&okY);
            if (okX && okY) {
                if (numberX != numberY) {
                    return numberX < numberY;
                }
                continue;
            }
        }
        const int order = x.text.compare(y.text, Qt::CaseSensitive);
        if (order != 0) {
            return order < 0;
        }
    }
    return chunksA.size() < chunksB.size();
}

}  // namespace qv
