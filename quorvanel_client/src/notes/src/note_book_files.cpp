// The notes book's files in the model folder: the cache notes-cache.json (read at construction,
// replaced after every change), the aside caches of other users, and the legacy notes.json.
#include <app_data/lost_file_aside.h>
#include <json_input/nesting_limit.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "json_numbers.h"
#include "note_cache_file.h"
#include "notes/note_book.h"

namespace qv {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCacheName = "notes-cache.json";
constexpr const char* kLegacyName = "notes.json";

// The decoded file, or none when it is missing, unreadable, not JSON or nested beyond the shared limit
// (the file may come with a model someone else exported).
std::optional<ordered_json> readJsonFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    ordered_json value = kv::json::parse_limited_or_discarded(bytes.str());
    if (value.is_discarded()) return std::nullopt;
    return value;
}

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

namespace {

// The cache file at `path` parsed, or none when it is missing, unreadable or not JSON.
std::optional<detail::CacheDocument> readCacheFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return detail::CacheDocument::parse(bytes.str());
}

}  // namespace

void NoteBook::load() {
    if (folder_) {
        const fs::path cachePath = *folder_ / kCacheName;
        bool read = false;
        const auto cache = readCacheFile(cachePath);
        if (cache && cache->isCache()) {
            const auto model = cache->model();
            const auto owner = cache->owner();
            if (model == model_ && owner == owner_) {
                if (readCache(*cache)) markReadWithLoss(qtPath(cachePath));
                read = true;
            } else if (!model || !owner) {
                // Nobody's cache: what it holds would be replaced by this book's first save.
                markReadWithLoss(qtPath(cachePath));
            } else if (cache->hasUnsentWork()) {
                // Another user's (or model's) changes that never reached the server: keep them where
                // that user's book will look, instead of letting this book's first save replace them.
                const fs::path aside = *folder_ / asideCacheName(*owner, *model);
                std::error_code error;
                fs::rename(cachePath, aside, error);
                if (error) cacheBlocked_ = true;
            }
        } else {
            // Unreadable, too deep, of another format: it may hold unsent notes, so the first save
            // keeps a copy.
            markReadWithLoss(qtPath(cachePath));
        }
        if (!read) {
            const fs::path aside = *folder_ / asideCacheName(owner_, model_);
            if (const auto cache = readCacheFile(aside);
                cache && cache->isCache() && cache->model() == model_ && cache->owner() == owner_) {
                if (readCache(*cache)) markReadWithLoss(qtPath(aside));
                ownAside_ = aside;
            }
        }
    }
    rebuild();
    adoptLegacy();
}

bool NoteBook::readCache(const detail::CacheDocument& cache) {
    detail::CacheContent content = cache.read();
    baseNotes_ = std::move(content.notes);
    outbox_ = std::move(content.outbox);
    people_ = std::move(content.people);
    since_ = content.since;
    seen_ = content.seen;
    synced_ = content.synced;
    if (shared() && content.level) level_ = *content.level;
    return content.dropped;
}

void NoteBook::adoptLegacy() {
    if (!folder_ || !canWrite()) return;
    const fs::path legacyPath = *folder_ / kLegacyName;
    const auto legacy = readJsonFile(legacyPath);
    // Only a well-formed legacy file is adopted and removed; anything else stays as it is.
    if (!legacy || !legacy->is_object()) return;
    const auto format = legacy->find("format");
    const auto list = legacy->find("notes");
    if (format == legacy->end() || !format->is_number() || *format != 1 || list == legacy->end() ||
        !list->is_array())
        return;

    const auto baseBefore = baseNotes_;
    const auto outboxBefore = outbox_;
    for (const ordered_json& entry : *list) {
        if (!entry.is_object() || !detail::hasText(entry, "object") || !detail::hasText(entry, "text"))
            continue;
        const std::string object = entry.at("object").get<std::string>();
        const std::string text =
            QString::fromStdString(entry.at("text").get<std::string>()).trimmed().toStdString();
        if (object.empty() || text.empty()) continue;
        ordered_json op = ordered_json::object();
        op["op"] = "create";
        op["id"] = newId();
        op["object"] = object;
        op["kind"] = "info";
        op["priority"] = 0;
        op["visibility"] = "firm";
        op["assignee"] = "";
        op["text"] = text;
        op["time"] = now();
        outbox_.push_back(std::move(op));
    }
    if (!shared()) settleLocally();
    rebuild();
    if (!save()) {
        // The adopted notes exist nowhere but in memory: drop them from this session (they were
        // never sent, so nothing is duplicated) and keep notes.json to adopt them at the next open.
        baseNotes_ = baseBefore;
        outbox_ = outboxBefore;
        rebuild();
        return;
    }
    std::error_code ignored;
    fs::remove(legacyPath, ignored);
}

bool NoteBook::save() {
    if (!folder_) return true;
    if (cacheBlocked_) return false;
    const fs::path cachePath = *folder_ / kCacheName;
    // A cache read with something lost is copied aside before it is replaced or removed.
    if (baseNotes_.empty() && outbox_.empty() && !synced_) {
        if (!removeKeepingLost(qtPath(cachePath))) return false;
        if (ownAside_) {
            removeKeepingLost(qtPath(*ownAside_));
            ownAside_.reset();
        }
        return true;
    }
    const std::string text =
        detail::encodeCache(model_, owner_, level_, since_, seen_, synced_, baseNotes_, outbox_, people_);
    if (!replaceKeepingLost(qtPath(cachePath), QByteArray::fromStdString(text))) return false;
    if (ownAside_) {
        removeKeepingLost(qtPath(*ownAside_));
        ownAside_.reset();
    }
    return true;
}

}  // namespace qv
