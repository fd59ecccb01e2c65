/*
 * Turns a network error string into display text by deleting every URL-like token and collapsing
 * whitespace, then wraps that text in a fixed Turkish connection-failure message.
 */
#include "company_server/network_failure_text.h"

#include <QRegularExpression>

namespace qv {

std::string networkFailureText(const QString& errorString) {
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://\S*)"));
    QString text = errorString;
    text.replace(url, QString());
    return text.simplified().toStdString();
}

std::string connectionFailureMessage(const QString& errorString) {
    return "bağlantı kurulamadı (" + networkFailureText(errorString) + ")";
}

}  // namespace qv
