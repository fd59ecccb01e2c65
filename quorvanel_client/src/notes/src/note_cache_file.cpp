/*
 * Parses and writes the notes cache with RapidJSON. CacheDocument::parse accepts only well-formed,
 * UTF-8-valid JSON nested within kv::json::kMaxNestingDepth, and keeps the document behind Impl.
 * The accessors read the top-level members that load() checks first: format, model, owner and
 * outbox. read() then turns notes, outbox operations, people, counters and level into a
 * CacheContent, setting dropped whenever an entry is rejected. encodeCache writes the same members
 * with format 2, which is the value isCache() accepts. RapidValues lets the shared note reading
 * templates run over RapidJSON values.
 */
#include "note_cache_file.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <json_input/nesting_limit.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "note_reading.h"

namespace qv::detail {

using nlohmann::ordered_json;

namespace {

// 2^63, the first whole value above the int64 range. The check uses d >= kTwoTo63 because
// INT64_MAX has no exact double and rounds up to this value, while -2^63 is exact and allowed.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The value adapter of the note reading rules over RapidJSON values.
struct RapidValues {
    using V = rapidjson::Value;
    static bool isObject(const V& v) { return v.IsObject(); }
    static bool isArray(const V& v) { return v.IsArray(); }
    static bool isString(const V& v) { return v.IsString(); }
    static bool isNumber(const V& v) { return v.IsNumber(); }
    static bool isNull(const V& v) { return v.IsNull(); }
    // A linear scan that compares length first and then bytes. Names holding a NUL, or extending
    // the key (as "idx" does "id"), do not match.
    static const V* member(const V& v, const char* key) {
        if (!v.IsObject()) return nullptr;
        // The last of duplicate members counts, as in the other reader.
        const V* found = nullptr;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            if (it->name.GetStringLength() == std::strlen(key) &&
                std::memcmp(it->name.GetString(), key, it->name.GetStringLength()) == 0)
                found = &it->value;
        return found;
    }
    static std::string text(const V& v) { return std::string(v.GetString(), v.GetStringLength()); }
    static std::size_t size(const V& v) { return v.Size(); }
    // No bounds check: callers must keep i below size(v).
    static const V& at(const V& v, std::size_t i) { return v[static_cast<rapidjson::SizeType>(i)]; }
    static double real(const V& v) { return v.GetDouble(); }
    // Reals are truncated toward zero: 3.9 gives 3, -3.9 gives -3, and 1e19 gives none.
    static std::optional<std::int64_t> whole(const V& v) {
        if (v.IsInt64()) return v.GetInt64();
        if (v.IsUint64()) return std::nullopt;  // above the signed top (IsInt64 failed)
        if (v.IsDouble()) {
            const double d = std::trunc(v.GetDouble());
            if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    // True only for integers from 2^63 to 2^64-1.
    static bool unsignedTooBig(const V& v) { return v.IsUint64() && !v.IsInt64(); }
};

// A RapidJSON value as an nlohmann value (integers stay integers, reals reals, member order kept).
ordered_json toNlohmann(const rapidjson::Value& v) {
    switch (v.GetType()) {
        case rapidjson::kNullType:
            return nullptr;
        case rapidjson::kFalseType:
            return false;
        case rapidjson::kTrueType:
            return true;
        case rapidjson::kStringType:
            return std::string(v.GetString(), v.GetStringLength());
        case rapidjson::kNumberType:
            if (v.IsInt64()) return v.GetInt64();
            if (v.IsUint64()) return v.GetUint64();
            return v.GetDouble();
        case rapidjson::kArrayType: {
            ordered_json list = ordered_json::array();
            for (const auto& e : v.GetArray()) list.push_back(toNlohmann(e));
            return list;
        }
        case rapidjson::kObjectType: {
            ordered_json object = ordered_json::object();
            for (const auto& m : v.GetObject())
                object[std::string(m.name.GetString(), m.name.GetStringLength())] = toNlohmann(m.value);
            return object;
        }
    }
    return nullptr;
}

// True when no array or object in `root` opens a level deeper than the shared limit. Walked with a
// list of its own rather than by recursion: the document may be nested without bound.
bool nestsWithinLimit(const rapidjson::Value& root) {
    // The root is depth 1, and a depth is checked only when a container is taken from the list, so
    // scalars never count. With a limit of 2, [[1]] passes but [[[ ]]] fails on its innermost
    // array at depth 3.
    std::vector<std::pair<const rapidjson::Value*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->IsArray() && !value->IsObject()) continue;
        if (depth > kv::json::kMaxNestingDepth) return false;
        if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.emplace_back(&element, depth + 1);
        } else {
            for (const auto& member : value->GetObject()) pending.emplace_back(&member.value, depth + 1);
        }
    }
    return true;
}

}  // namespace

struct CacheDocument::Impl {
    rapidjson::Document document;
};

CacheDocument::CacheDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, so the unique_ptr can destroy it.
CacheDocument::CacheDocument(CacheDocument&&) noexcept = default;
CacheDocument& CacheDocument::operator=(CacheDocument&&) noexcept = default;
CacheDocument::~CacheDocument() = default;

std::optional<CacheDocument> CacheDocument::parse(const std::string& bytes) {
    auto impl = std::make_unique<Impl>();
    // The iterative parse uses no recursion on deep input; encoding validation rejects bytes that
    // are not UTF-8.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    impl->document.Parse<kFlags>(bytes.data(), bytes.size());
    // Any parse error gives none, including text after the root value.
    if (impl->document.HasParseError()) return std::nullopt;
    // RapidJSON reads any depth without recursing, but the outbox operations are copied, compared
    // and printed as nlohmann values, which recurse once per level.
    if (!nestsWithinLimit(impl->document)) return std::nullopt;
    return CacheDocument(std::move(impl));
}

bool CacheDocument::isCache() const {
    const rapidjson::Value* format = RapidValues::member(impl_->document, "format");
    // The number is compared as a double, so 2 and 2.0 both qualify, while "2" or a root that is
    // not an object does not.
    return format && format->IsNumber() && format->GetDouble() == 2.0;
}

std::optional<std::string> CacheDocument::model() const {
    const rapidjson::Value* v = RapidValues::member(impl_->document, "model");
    return v && v->IsString() ? std::optional(RapidValues::text(*v)) : std::nullopt;
}

std::optional<std::string> CacheDocument::owner() const {
    const rapidjson::Value* v = RapidValues::member(impl_->document, "owner");
    return v && v->IsString() ? std::optional(RapidValues::text(*v)) : std::nullopt;
}

// Checks only that the outbox is a non-empty array; its entries are not validated here.
bool CacheDocument::hasUnsentWork() const {
    const rapidjson::Value* v = RapidValues::member(impl_->document, "outbox");
    return v && v->IsArray() && !v->Empty();
}

CacheContent CacheDocument::read() const {
    const rapidjson::Value& cache = impl_->document;
    CacheContent content;
    if (const auto* notes = RapidValues::member(cache, "notes"); notes && notes->IsArray())
        for (const auto& entry : notes->GetArray()) {
            // A note that readNote rejects is skipped and flags the loss. For duplicate ids, the
            // later note replaces the earlier one.
            if (auto note = readNote<RapidValues>(entry))
                content.notes.insert_or_assign(note->id, std::move(*note));
            else
                content.dropped = true;
        }
    if (const auto* outbox = RapidValues::member(cache, "outbox"); outbox && outbox->IsArray())
        for (const auto& entry : outbox->GetArray()) {
            // An operation is kept whole, with all its members, when it has text "id" and "op".
            if (entry.IsObject() && readHasText<RapidValues>(entry, "id") &&
                readHasText<RapidValues>(entry, "op"))
                content.outbox.push_back(toNlohmann(entry));
            else
                content.dropped = true;
        }
    if (const auto* people = RapidValues::member(cache, "people"); people && people->IsArray())
        for (const auto& entry : people->GetArray()) {
            // Both username and name must be text here, unlike the server reply, where a missing
            // name defaults to "".
            if (entry.IsObject() && readHasText<RapidValues>(entry, "username") &&
                readHasText<RapidValues>(entry, "name"))
                content.people.push_back({RapidValues::text(*RapidValues::member(entry, "username")),
                                          RapidValues::text(*RapidValues::member(entry, "name"))});
            else
                content.dropped = true;
        }
    // A counter that does not read as a whole number counts as 0: the next sync then fetches
    // everything again instead of the cache (and its outbox) being thrown away.
    content.since = readWholeMember<RapidValues>(cache, "since").value_or(0);
    content.seen = readWholeMember<RapidValues>(cache, "seen").value_or(0);
    const auto* synced = RapidValues::member(cache, "synced");
    // Only a literal true counts; "true" or 1 read as false.
    content.synced = synced && synced->IsTrue();
    // A present level that is not a string is parsed as null. A missing one leaves level empty, so
    // readCache keeps the book's level.
    if (const auto* level = RapidValues::member(cache, "level"))
        content.level =
            parseNoteLevel(level->IsString() ? ordered_json(RapidValues::text(*level)) : ordered_json());
    return content;
}

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeText(Writer& w, const std::string& text) {
    // The explicit length keeps NUL bytes that are inside the text.
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeKey(Writer& w, const char* key) {
    w.Key(key);
}

void writeNote(Writer& w, const Note& note) {
    w.StartObject();
    writeKey(w, "id");
    writeText(w, note.id);
    writeKey(w, "object");
    writeText(w, note.object);
    writeKey(w, "at");
    if (note.at) {
        w.StartArray();
        for (double v : *note.at) w.Double(v);
        w.EndArray();
    } else {
        w.Null();
    }
    writeKey(w, "kind");
    w.String(name(note.kind));
    writeKey(w, "priority");
    w.Int(note.priority);
    writeKey(w, "status");
    w.String(name(note.status));
    writeKey(w, "visibility");
    w.String(name(note.visibility));
    writeKey(w, "assignee");
    writeText(w, note.assignee);
    writeKey(w, "text");
    writeText(w, note.text);
    writeKey(w, "author");
    writeText(w, note.author);
    writeKey(w, "author_name");
    writeText(w, note.authorName);
    writeKey(w, "created");
    w.Int64(note.created);
    writeKey(w, "updated");
    w.Int64(note.updated);
    writeKey(w, "rev");
    w.Int64(note.rev);
    writeKey(w, "comments");
    w.StartArray();
    for (const NoteComment& c : note.comments) {
        w.StartObject();
        writeKey(w, "id");
        writeText(w, c.id);
        writeKey(w, "author");
        writeText(w, c.author);
        writeKey(w, "name");
        writeText(w, c.name);
        writeKey(w, "text");
        writeText(w, c.text);
        writeKey(w, "time");
        w.Int64(c.time);
        w.EndObject();
    }
    w.EndArray();
    writeKey(w, "history");
    w.StartArray();
    for (const NoteEvent& e : note.history) {
        w.StartObject();
        writeKey(w, "user");
        writeText(w, e.user);
        writeKey(w, "name");
        writeText(w, e.name);
        writeKey(w, "time");
        w.Int64(e.time);
        writeKey(w, "what");
        writeText(w, e.what);
        writeKey(w, "detail");
        writeText(w, e.detail);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

}  // namespace

// Members are written in a fixed order. Notes follow the map's id order, so two equal books
// produce the same bytes.
std::string encodeCache(const std::string& model, const std::string& owner, NoteLevel level,
                        std::int64_t since, std::int64_t seen, bool synced,
                        const std::map<std::string, Note>& notes, const std::vector<ordered_json>& outbox,
                        const std::vector<NoteBook::Person>& people) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    writeKey(w, "format");
    w.Int(2);
    writeKey(w, "model");
    writeText(w, model);
    writeKey(w, "owner");
    writeText(w, owner);
    writeKey(w, "level");
    w.String(name(level));
    writeKey(w, "since");
    w.Int64(since);
    writeKey(w, "seen");
    w.Int64(seen);
    writeKey(w, "synced");
    w.Bool(synced);
    writeKey(w, "notes");
    w.StartArray();
    for (const auto& [id, note] : notes) writeNote(w, note);
    w.EndArray();
    writeKey(w, "outbox");
    w.StartArray();
    for (const ordered_json& op : outbox) {
        // Operations keep their members as they are; a text that is not UTF-8 is written replaced.
        const std::string text = op.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        w.RawValue(text.data(), text.size(), rapidjson::kObjectType);
    }
    w.EndArray();
    writeKey(w, "people");
    w.StartArray();
    for (const NoteBook::Person& person : people) {
        w.StartObject();
        writeKey(w, "username");
        writeText(w, person.username);
        writeKey(w, "name");
        writeText(w, person.name);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // Uses GetSize rather than a terminator, so the whole buffer is returned.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace qv::detail
