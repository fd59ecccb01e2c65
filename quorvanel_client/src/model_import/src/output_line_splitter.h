#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace qv::detail {

// Turns a child's output, arriving in arbitrary chunks, into lines. The bytes are decoded as UTF-8 with
// malformed sequences replaced (never rejected); lines end at LF, CR LF or CR, also when the CR ends one
// chunk and the LF starts the next.
class OutputLineSplitter {
public:
    QStringList feed(const QByteArray& bytes);
    // The last line when the output ended without a line break.
    QStringList finish();

private:
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString partial_;
    bool afterCarriageReturn_ = false;
};

}  // namespace qv::detail
