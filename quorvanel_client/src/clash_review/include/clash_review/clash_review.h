#pragma once

#include <QSet>
#include <QString>
#include <vector>

namespace qv {

// The clash groups of one model folder that a user marked as not a problem, kept in the folder's
// "clash-review.json" as {"format": 1, "dismissed": {scope: [group keys sorted by code units]}}.
// A scope is "self" for the model's own report, or the partner's model id for a test between models;
// a group key is "first layer ↔ second layer". Value type; UI thread (reads and writes synchronously).
class ClashReview {
public:
    // The scope of a model's own report.
    static QString selfScope() { return QStringLiteral("self"); }

    // The review of a package folder. A missing, unreadable or malformed file, or one of another
    // format, gives an empty review; never throws. The file is read only here.
    static ClashReview load(const QString& folder);

    // A copy of the scope's dismissed group keys; empty for a scope that is not stored.
    QSet<QString> dismissed(const QString& scope) const;

    // Marks a group as dismissed (true) or as needing a look again (false). When that changes
    // something, the whole file is written (replaced safely; scopes in the order first added, keys
    // sorted); a write failure keeps the change in memory only. Returns whether anything changed.
    bool setDismissed(const QString& scope, const QString& groupKey, bool dismissed);

    const QString& folder() const { return folder_; }

private:
    struct Scope {
        QString name;
        QSet<QString> keys;
    };
    QString filePath() const;
    void write() const;

    QString folder_;
    std::vector<Scope> scopes_;  // in the order first added; never an empty set after a change
};

}  // namespace qv
