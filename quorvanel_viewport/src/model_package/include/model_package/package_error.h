#pragma once

#include <QException>
#include <QString>
#include <string>

namespace qv {

// The error of opening a model package or reading one of its object records. Carries a ready Turkish
// message for the screens to show on one line. Derives from QException so that it crosses a QFuture
// (ModelPackage::loadAsync, groupObjectsFileAsync) with its type intact.
class PackageError : public QException {
public:
    explicit PackageError(QString message);

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

    void raise() const override { throw *this; }
    PackageError* clone() const override { return new PackageError(*this); }

private:
    QString message_;
    std::string utf8_;
};

// A package whose manifest, object index or object record does not have the expected form.
class PackageFormatError : public PackageError {
public:
    using PackageError::PackageError;

    void raise() const override { throw *this; }
    PackageFormatError* clone() const override { return new PackageFormatError(*this); }
};

}  // namespace qv
