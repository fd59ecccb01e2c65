#include "output_line_splitter.h"

namespace qv::detail {
namespace {

// The length of `bytes` without an unfinished UTF-8 sequence at its end: a lead byte among the last three
// bytes whose sequence needs more bytes than follow it. Malformed bytes are not held back; the decoder
// replaces them.
qsizetype completeLength(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead lies further back
        }
        const qsizetype needed = byte >= 0xF8   ? 1
                                 : byte >= 0xF0 ? 4
                                 : byte >= 0xE0 ? 3
                                 : byte >= 0xC0 ? 2
                                                : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

QString bounded(const QString& line) {
    return line.size() > OutputLineSplitter::kMaxLineLength ? line.right(OutputLineSplitter::kMaxLineLength)
                                                            : line;
}

}  // namespace

QStringList OutputLineSplitter::feed(const QByteArray& bytes) {
    QStringList lines;
    unfinished_ += bytes;
    const qsizetype complete = completeLength(unfinished_);
    const QString text = decoder_.decode(QByteArrayView(unfinished_).first(complete));
    unfinished_.remove(0, complete);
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
    if (!unfinished_.isEmpty()) {
        // A character cut off by the end of the output: replaced, like any other malformed sequence.
        QStringDecoder tail(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        partial_ += tail.decode(unfinished_);
        unfinished_.clear();
    }
    if (!partial_.isEmpty()) lines.append(bounded(partial_));
    partial_.clear();
    afterCarriageReturn_ = false;
    return lines;
}

}  // namespace qv::detail
