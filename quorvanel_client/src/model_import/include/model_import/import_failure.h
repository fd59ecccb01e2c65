#pragma once

#include <QString>

#include <exception>
#include <string>

namespace qv {

// The error of an import or model-file operation. `message` is a ready Turkish sentence that screens
// show unchanged; `cancelled` is true only when the user cancelled, so screens can leave it out.
class ImportFailure : public std::exception {
public:
    ImportFailure(QString message, bool cancelled)
        : message_(std::move(message)), cancelled_(cancelled), what_(message_.toStdString()) {}

    const QString& message() const { return message_; }
    bool cancelled() const { return cancelled_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    bool cancelled_;
    std::string what_;
};

}  // namespace qv
