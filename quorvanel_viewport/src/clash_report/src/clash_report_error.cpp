/*
 * Holds an error message both as a QString and as a UTF-8 std::string.
 */
#include <clash_report/clash_report_error.h>

namespace qv {

// utf8_ is built from message_, because the parameter has already been moved from.
ClashReportError::ClashReportError(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

}  // namespace qv
