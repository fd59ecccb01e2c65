#include "output_line_splitter.h"

namespace qv::detail {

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
            lines.append(partial_);
            partial_.clear();
            afterCarriageReturn_ = (c == QLatin1Char('\r'));
        } else {
            partial_.append(c);
        }
    }
    return lines;
}

QStringList OutputLineSplitter::finish() {
    QStringList lines;
    if (!partial_.isEmpty()) lines.append(partial_);
    partial_.clear();
    afterCarriageReturn_ = false;
    return lines;
}

}  // namespace qv::detail
