#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace qv::detail {

// Turns a child's output, arriving in arbitrary chunks, into lines. The bytes are decoded as UTF-8 with
// malformed sequences replaced (never rejected); lines end at LF, CR LF or CR, also when the CR ends one
// chunk and the LF starts the next. A line longer than kMaxLineLength keeps only its last
// kMaxLineLength characters, so a child that never ends its line cannot fill the app's memory.
class OutputLineSplitter {
public:
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    QStringList feed(const QByteArray& bytes);
    // The last line when the output ended without a line break.
    QStringList finish();

private:
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString partial_;
    bool afterCarriageReturn_ = false;
};

}  // namespace qv::detail
