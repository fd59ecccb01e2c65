#pragma once

#include <QException>
#include <QString>
#include <string>

namespace qv {

// A clash report file that could not be read (the file system's message). Carries a ready message for
// the screens; derives from QException so that it crosses a QFuture with its type intact.
class ClashReportError : public QException {
public:
    explicit ClashReportError(QString message);

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

    void raise() const override { throw *this; }
    ClashReportError* clone() const override { return new ClashReportError(*this); }

private:
    QString message_;
    std::string utf8_;
};

// A clash report whose text is not a report of the expected kind: not JSON (the JSON reader's own
// message), or a structure the readers refuse (Turkish messages, see ClashReport::parse).
class ClashFormatError : public ClashReportError {
public:
    using ClashReportError::ClashReportError;

    void raise() const override { throw *this; }
    ClashFormatError* clone() const override { return new ClashFormatError(*this); }
};

}  // namespace qv
