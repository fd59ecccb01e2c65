/*
 * Orders names for display in a natural, case-insensitive way: each name is lowered and cut into
 * alternating runs of ASCII digits and other characters, and the runs are compared pairwise, digit
 * runs by numeric value and other runs as text. The name from LayerGrouping::unspecifiedName() is
 * kept apart and always sorts after every other name.
 */
#include <model_package/layer_grouping.h>

#include <vector>

namespace qv {
namespace {

// One run of a name; text views into the lowered copy held by naturalLess, so it must outlive the
// chunks.
struct Chunk {
    QStringView text;
    bool digits = false;
};

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Splits at each change between digit and non-digit, so "ab12c" gives "ab", "12", "c"; an empty
// string gives no chunks.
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

// An all-zero run such as "000" becomes empty, so it equals "0" in value.
QStringView withoutLeadingZeros(QStringView digits) {
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') {
        ++first;
    }
    return digits.mid(first);
}

}  // namespace

bool naturalLess(const QString& a, const QString& b) {
    const QString unspecified = LayerGrouping::unspecifiedName();
    if (a == unspecified || b == unspecified) {
        // Both unspecified gives false (equal); otherwise only "a before unspecified" is true.
        return a != b && b == unspecified;
    }
    // Lowering both sides first is what makes the comparison case-insensitive.
    const QString lowerA = a.toLower();
    const QString lowerB = b.toLower();
    const std::vector<Chunk> chunksA = chunksOf(lowerA);
    const std::vector<Chunk> chunksB = chunksOf(lowerB);
    const size_t common = std::min(chunksA.size(), chunksB.size());
    for (size_t i = 0; i < common; ++i) {
        const Chunk& x = chunksA[i];
        const Chunk& y = chunksB[i];
        if (x.digits && y.digits) {
            // Whole numbers of any length by value: after leading zeros, fewer digits is smaller, and
            // equal lengths compare digit by digit. (Falling back to text order beyond 64 bits would
            // make 5 < 10 < 300000000000000000000 < 5, and sorting would break.)
            const QStringView valueX = withoutLeadingZeros(x.text);
            const QStringView valueY = withoutLeadingZeros(y.text);
            if (valueX.size() != valueY.size()) {
                return valueX.size() < valueY.size();
            }
            const int order = valueX.compare(valueY, Qt::CaseSensitive);
            if (order != 0) {
                return order < 0;
            }
            continue;
        }
        // A digit run against a non-digit run falls through to plain text comparison too.
        const int order = x.text.compare(y.text, Qt::CaseSensitive);
        if (order != 0) {
            return order < 0;
        }
    }
    // All shared runs equal: the name with fewer runs comes first, e.g. "layer" before "layer2";
    // "layer07" and "layer7" compare equal.
    return chunksA.size() < chunksB.size();
}

}  // namespace qv
