/*
 * Parses one record text into an ordered_json DOM through nlohmann's SAX interface. RecordSax
 * passes every event on to nlohmann's DOM builder and keeps a stack of frames, one per open object
 * or array, each tagged with the record shape it is expected to have. Inside a shaped object each
 * key is checked against that shape's key list and decides the shape of the value that follows it.
 * Elements of an array tagged LayerArray are read as Layer records. parse_record wraps the front
 * end in the shared nesting limit and turns reader and limit exceptions into JsonReadError.
 */
#include "record_json.h"

#include <json_input/nesting_limit.h>

#include <cstdint>
#include <span>
#include <vector>

namespace kv::model::detail {

namespace {

using Json = nlohmann::ordered_json;

// Which record an object in the document is, so that its known keys can be checked for repeats.
enum class Shape { Free, Header, Source, Layer, Bounds, Summary, Object, Mesh, LayerArray };

// A known key of a record and the shape its value is read as; Free means the keys inside that
// value are not checked.
struct KeyRule {
    std::string_view key;
    Shape child;
};

// Only source, bounds_mm, layers and summary lead to checked records; the other header values are
// Free.
constexpr KeyRule kHeaderKeys[] = {{"format", Shape::Free},       {"model_id", Shape::Free},
                                   {"source", Shape::Source},     {"origin_mm", Shape::Free},
                                   {"bounds_mm", Shape::Bounds},  {"layers", Shape::LayerArray},
                                   {"object_count", Shape::Free}, {"summary", Shape::Summary}};
constexpr KeyRule kSourceKeys[] = {{"format", Shape::Free},          {"file_name", Shape::Free},
                                   {"archive_version", Shape::Free}, {"sha256", Shape::Free},
                                   {"meters_per_unit", Shape::Free}, {"absolute_tolerance_mm", Shape::Free}};
constexpr KeyRule kLayerKeys[] = {{"id", Shape::Free},    {"parent", Shape::Free},  {"name", Shape::Free},
                                  {"color", Shape::Free}, {"visible", Shape::Free}};
constexpr KeyRule kBoundsKeys[] = {{"min", Shape::Free}, {"max", Shape::Free}};
constexpr KeyRule kSummaryKeys[] = {{"object_count", Shape::Free},
                                    {"meshed_object_count", Shape::Free},
                                    {"triangle_count", Shape::Free},
                                    {"surfaces_without_mesh", Shape::Free},
                                    {"incomplete_meshes", Shape::Free},
                                    {"approximate_subd_meshes", Shape::Free},
                                    {"unresolved_instances", Shape::Free},
                                    {"tessellated_object_count", Shape::Free},
                                    {"tessellation_failed_faces", Shape::Free},
                                    {"coarsened_meshes", Shape::Free},
                                    {"synthetic_source_ids", Shape::Free}};
// Only mesh and bounds_mm are checked records here; user_strings is Free, so keys repeated inside
// it pass and the DOM builder keeps the later value.
constexpr KeyRule kObjectKeys[] = {
    {"render_id", Shape::Free},     {"object_id", Shape::Free}, {"source_id", Shape::Free},
    {"instance_path", Shape::Free}, {"name", Shape::Free},      {"instance_name", Shape::Free},
    {"layer", Shape::Free},         {"color", Shape::Free},     {"visible", Shape::Free},
    {"geometry", Shape::Free},      {"mesh", Shape::Mesh},      {"bounds_mm", Shape::Bounds},
    {"extent_mm", Shape::Free},     {"user_strings", Shape::Free}};
constexpr KeyRule kMeshKeys[] = {{"source", Shape::Free},         {"complete", Shape::Free},
                                 {"vertex_count", Shape::Free},   {"triangle_count", Shape::Free},
                                 {"deflection_mm", Shape::Free},  {"coarsened", Shape::Free}};

// The known keys of a record; every list is shorter than 32 so that a bit mask can note them.
std::span<const KeyRule> known_keys(Shape shape) {
    // Free and LayerArray have no key list, so keys of objects with those shapes are never
    // checked.
    switch (shape) {
    case Shape::Header: return kHeaderKeys;
    case Shape::Source: return kSourceKeys;
    case Shape::Layer: return kLayerKeys;
    case Shape::Bounds: return kBoundsKeys;
    case Shape::Summary: return kSummaryKeys;
    case Shape::Object: return kObjectKeys;
    case Shape::Mesh: return kMeshKeys;
    default: return {};
    }
}

// SAX front end over nlohmann's own DOM builder: every event is passed on unchanged; keys of the
// records are watched on the way.
class RecordSax final : public nlohmann::json_sax<Json> {
public:
    // The second argument lets the DOM builder throw nlohmann exceptions on syntax errors, and
    // parse_record catches them. next_ starts as the top shape, so the first object opened becomes
    // the Header or Object record.
    RecordSax(Json& result, Shape top) : dom_(result, true), next_(top) {}

    // A scalar completes a value, so next_ goes back to the element shape before the event is
    // forwarded; a shaped key with a scalar value therefore does not pass its shape on to the next
    // value.
    bool null() override { value_done(); return dom_.null(); }
    bool boolean(bool v) override { value_done(); return dom_.boolean(v); }
    bool number_integer(number_integer_t v) override { value_done(); return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { value_done(); return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) override { value_done(); return dom_.number_float(v, s); }
    bool string(string_t& v) override { value_done(); return dom_.string(v); }
    bool binary(binary_t& v) override { value_done(); return dom_.binary(v); }

    // The object takes the shape chosen by the key or array before it and consumes it, so that
    // shape applies to this one value only.
    bool start_object(std::size_t n) override {
        Frame frame;
        frame.shape = take_next();
        frame.rules = known_keys(frame.shape);
        frames_.push_back(frame);
        return dom_.start_object(n);
    }
    // Every key first resets next_ to Free, so an unknown key's value is unchecked. Each key list
    // holds distinct keys, so at most one rule matches. Example: a header {"format":1,"format":2}
    // sets bit 0 at the first key and throws "duplicate field `format`" at the second.
    bool key(string_t& k) override {
        Frame& frame = frames_.back();
        next_ = Shape::Free;
        for (std::size_t r = 0; r < frame.rules.size(); ++r) {
            if (frame.rules[r].key != k) continue;
            // Bit r of a 32-bit mask; the longest list has 14 keys.
            if (frame.seen & (1u << r)) throw JsonReadError("duplicate field `" + k + "`");
            frame.seen |= 1u << r;
            next_ = frame.rules[r].child;
        }
        return dom_.key(k);
    }
    // The frame is popped before value_done, so element_shape sees the enclosing frame: closing
    // one layer object inside "layers" makes the next element a Layer again.
    bool end_object() override {
        frames_.pop_back();
        value_done();
        return dom_.end_object();
    }
    // An array frame has no key rules; only an array under "layers" gets LayerArray, and next_ is
    // set at once so its first element is a Layer.
    bool start_array(std::size_t n) override {
        Frame frame;
        frame.shape = take_next();
        frames_.push_back(frame);
        next_ = element_shape();
        return dom_.start_array(n);
    }
    bool end_array() override {
        frames_.pop_back();
        value_done();
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& ex) override {
        return dom_.parse_error(position, last_token, ex);
    }

private:
    struct Frame {
        Shape shape = Shape::Free;
        std::span<const KeyRule> rules;
        std::uint32_t seen = 0;  // bit r: rules[r] met
    };

    // Consuming the shape keeps it from applying to any later value.
    Shape take_next() {
        const Shape s = next_;
        next_ = Shape::Free;
        return s;
    }
    // Only elements of a LayerArray are shaped; values inside any other array or object are Free.
    Shape element_shape() const {
        return !frames_.empty() && frames_.back().shape == Shape::LayerArray ? Shape::Layer : Shape::Free;
    }
    // After a complete value the next value in an array is again an element of that array.
    void value_done() { next_ = element_shape(); }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Frame> frames_;
    // Shape that the next value to begin will be read as.
    Shape next_;
};

std::string without_exception_prefix(const std::string& what) {
    // nlohmann prefixes "[json.exception.parse_error.101] "; the rest is the reader's text.
    if (!what.empty() && what.front() == '[') {
        const auto close = what.find("] ");
        if (close != std::string::npos) return what.substr(close + 2);
    }
    return what;
}

}  // namespace

Json parse_record(std::string_view text, RecordKind kind) {
    // The JSON reader skips a byte-order mark; the package format allows only whitespace around a record.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        throw JsonReadError("expected value at line 1 column 1");
    }
    Json result;
    // A JsonReadError thrown from key() is not caught below and passes out unchanged.
    RecordSax sax(result, kind == RecordKind::Header ? Shape::Header : Shape::Object);
    kv::json::NestingLimitedSax<RecordSax> limited(sax);
    try {
        Json::sax_parse(text, &limited);
    } catch (const nlohmann::json::exception& ex) {
        throw JsonReadError(without_exception_prefix(ex.what()));
    } catch (const kv::json::NestingTooDeep& ex) {
        throw JsonReadError(ex.what());
    }
    return result;
}

}  // namespace kv::model::detail
