#include "output_line_splitter.h"

namespace qv::detail {
namespace {

QString bounded(const QString& line) {
    return line.size() > OutputLineSplitter::kMaxLineLength ? line.right(OutputLineSplitter::kMaxLineLength)
                                                            : line;
}

}  // namespace

QStringList OutputLineSplitter::feed(const QByteArray& bytes) {
    QStringList lines;
    const QString text = decoder_.decode(bytes);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') && afterCarriageReturn_) {
            afterCarriageReturn_ = false;  // the LF of a CR LF pair
            continue;
        }
        afterCarriageReturn_ = false;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(bounded(partial_));
            partial_.clear();
            afterCarriageReturn_ = (c == QLatin1Char('\r'));
        } else {
            partial_.append(c);
            // Cut back only now and then, so that a long line costs no more than a short one per character.
            if (partial_.size() > 2 * kMaxLineLength) partial_.remove(0, partial_.size() - kMaxLineLength);
        }
    }
    return lines;
}

QStringList OutputLineSplitter::finish() {
    QStringList lines;
    if (!partial_.isEmpty()) lines.append(bounded(partial_));
    partial_.clear();
    afterCarriageReturn_ = false;
    return lines;
}

}  // namespace qv::detail
