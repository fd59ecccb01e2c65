/*
 * Stores the message along with a UTF-8 copy made from it at construction.
 */
#include <model_package/package_error.h>

namespace qv {

PackageError::PackageError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

}  // namespace qv
