#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace qv::detail {

// Turns a child's output, arriving in arbitrary chunks, into lines. The bytes are decoded as UTF-8 with
// malformed sequences replaced by U+FFFD (never rejected), also a sequence cut off by the end of the
// output; lines end at LF, CR LF or CR, also when the CR ends one chunk and the LF starts the next. A
// line longer than kMaxLineLength keeps only its last kMaxLineLength characters, so a child that never
// ends its line cannot fill the app's memory.
class OutputLineSplitter {
public:
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    QStringList feed(const QByteArray& bytes);
    // The last line when the output ended without a line break.
    QStringList finish();

private:
    // Qt's decoder, holding an unfinished sequence across calls, drops the first byte of the next call
    // when that byte does not continue the sequence (a line feed after a cut-off character is lost).
    // So the decoder is only ever given whole sequences: the unfinished tail of a chunk waits here.
    QByteArray unfinished_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString partial_;
    bool afterCarriageReturn_ = false;
};

}  // namespace qv::detail
