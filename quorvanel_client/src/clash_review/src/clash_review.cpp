/*
 * Loads, queries and changes the set of dismissed clash-group keys for each scope of one model
 * folder. load is the only reader: it keeps what is well formed and asks for a copy of the file to
 * be kept aside when it had to drop parts. setDismissed changes the in-memory scopes and, only
 * when something really changed, calls write to replace the whole file from that state. The
 * scopes_ vector is the single shared state; its order decides the order of scopes in the file.
 */
#include "clash_review/clash_review.h"

#include <app_data/lost_file_aside.h>
#include <model_files/model_file_io.h>

#include <QDir>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace qv {

namespace {
const QString kFileName = QStringLiteral("clash-review.json");
}  // namespace

QString ClashReview::filePath() const {
    return QDir(folder_).filePath(kFileName);
}

ClashReview ClashReview::load(const QString& folder) {
    ClashReview review;
    review.folder_ = folder;
    const std::optional<nlohmann::ordered_json> file = readModelFileObject(review.filePath());
    // No object means an empty review. The file is left untouched on disk until a later change
    // replaces it.
    if (!file) return review;
    // Anything refused below would be gone after the first rewrite, which therefore keeps a copy.
    const auto dismissed = file->find("dismissed");
    if (dismissed == file->end() || !dismissed->is_object()) {
        markReadWithLoss(review.filePath());
        return review;
    }
    bool skipped = false;
    for (const auto& [scope, keys] : dismissed->items()) {
        // A scope that is not a list is dropped whole. Non-text keys are dropped one by one:
        // [5,"Boru ↔ Posta",null] keeps only "Boru ↔ Posta".
        if (!keys.is_array()) {
            skipped = true;
            continue;
        }
        Scope entry{QString::fromStdString(scope), {}};
        for (const auto& key : keys) {
            if (key.is_string())
                entry.keys.insert(QString::fromStdString(key.get<std::string>()));
            else
                skipped = true;
        }
        // A scope named twice in the text (the JSON reader keeps both) counts once, as its last entry.
        auto known = std::find_if(review.scopes_.begin(), review.scopes_.end(),
                                  [&](const Scope& s) { return s.name == entry.name; });
        // A repeated scope keeps its first position but takes the keys of its last entry.
        if (known != review.scopes_.end()) {
            known->keys = std::move(entry.keys);
        } else {
            review.scopes_.push_back(std::move(entry));
        }
    }
    if (skipped) markReadWithLoss(review.filePath());
    return review;
}

QSet<QString> ClashReview::dismissed(const QString& scope) const {
    for (const Scope& s : scopes_)
        if (s.name == scope) return s.keys;
    return {};
}

bool ClashReview::setDismissed(const QString& scope, const QString& groupKey, bool dismissed) {
    auto it = std::find_if(scopes_.begin(), scopes_.end(), [&](const Scope& s) { return s.name == scope; });
    if (dismissed) {
        // Dismissing a key that is already dismissed changes nothing and writes nothing.
        if (it != scopes_.end() && it->keys.contains(groupKey)) return false;
        if (it == scopes_.end()) {
            scopes_.push_back(Scope{scope, {}});
            // push_back may have invalidated the old iterator, so it is pointed again at the newly
            // added last scope.
            it = scopes_.end() - 1;
        }
        it->keys.insert(groupKey);
    } else {
        // Restoring a key of an unknown scope, or a key that is not stored, returns false without
        // writing.
        if (it == scopes_.end() || !it->keys.remove(groupKey)) return false;
        // Dropping the emptied scope keeps the rule that no stored set is empty; a scope added
        // again later goes last.
        if (it->keys.isEmpty()) scopes_.erase(it);
    }
    write();
    return true;
}

void ClashReview::write() const {
    nlohmann::ordered_json dismissed = nlohmann::ordered_json::object();
    for (const Scope& s : scopes_) {
        QStringList keys(s.keys.begin(), s.keys.end());
        // QString's operator< compares UTF-16 code units.
        std::sort(keys.begin(), keys.end());
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& key : keys) list.push_back(key.toStdString());
        dismissed[s.name.toStdString()] = std::move(list);
    }
    // "format" is written before "dismissed". A review with no scopes writes
    // {"format":1,"dismissed":{}}.
    const nlohmann::ordered_json file{{"format", 1}, {"dismissed", std::move(dismissed)}};
    // A failure leaves the old file whole; the change then lasts until the model is closed.
    replaceKeepingLost(filePath(), encodeModelFile(file));
}

}  // namespace qv
