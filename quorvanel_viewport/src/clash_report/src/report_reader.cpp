#include "report_reader.h"

#include <clash_report/clash_report_error.h>
#include <clash_report/number_text.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qv::detail {
namespace {

// The checks of a report run in a fixed order, while the keys of its text come in any order. The
// reader therefore keeps, per top-level key, what it found there and the first fault inside it, and
// decides which fault wins once the text has been read to its end (a JSON syntax error anywhere wins
// over every structure fault, as the JSON reader runs first).

// The report is read with RapidJSON's event reader: it checks the whole text (syntax and UTF-8) as
// strictly as any JSON reader, keeps no document, does not recurse on nesting, and reads several
// times faster than the document library used elsewhere in the app, which matters for reports of
// hundreds of megabytes. Numbers come as their text and are converted here (std::from_chars: the
// correctly rounded double, and integers that overflow 64 bits are told apart from reals).

// One JSON value as the reader's events hand it over; containers are only announced.
struct Value {
    enum class Type : std::uint8_t { null, boolean, integer, unsignedInteger, real, text, object, array };
    Type type = Type::null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0.0;
    // A real that was written as an integer literal too large for 64 bits.
    bool integerLiteral = false;
    // A text's value, or a number's text.
    std::string_view text;

    bool isContainer() const { return type == Type::object || type == Type::array; }
    bool isNumber() const {
        return type == Type::integer || type == Type::unsignedInteger || type == Type::real;
    }
    double number() const {
        switch (type) {
            case Type::integer:
                return double(integer);
            case Type::unsignedInteger:
                return double(unsignedInteger);
            default:
                return real;
        }
    }
};

enum class IntegerRead : std::uint8_t { ok, notInteger, tooBig };

// A JSON integer as a signed 64-bit value.
IntegerRead readInteger(const Value& v, std::int64_t& out) {
    switch (v.type) {
        case Value::Type::integer:
            out = v.integer;
            return IntegerRead::ok;
        case Value::Type::unsignedInteger:
            if (v.unsignedInteger > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                return IntegerRead::tooBig;
            }
            out = std::int64_t(v.unsignedInteger);
            return IntegerRead::ok;
        case Value::Type::real:
            return v.integerLiteral ? IntegerRead::tooBig : IntegerRead::notInteger;
        default:
            return IntegerRead::notInteger;
    }
}

// The value as the unsupported-format message shows it.
QString valueText(const Value& v) {
    switch (v.type) {
        case Value::Type::null:
            return QStringLiteral("null");
        case Value::Type::boolean:
            return v.boolean ? QStringLiteral("true") : QStringLiteral("false");
        case Value::Type::integer:
            return QString::number(v.integer);
        case Value::Type::unsignedInteger:
            return QString::number(v.unsignedInteger);
        case Value::Type::real:
            return v.integerLiteral ? QString::fromLatin1(v.text.data(), qsizetype(v.text.size()))
                                    : roundTripNumberText(v.real);
        case Value::Type::text:
            return QString::fromUtf8(v.text.data(), qsizetype(v.text.size()));
        case Value::Type::object:
            return QStringLiteral("{…}");
        case Value::Type::array:
            return QStringLiteral("[…]");
    }
    return {};
}

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A number's value from its JSON text (already checked against the JSON grammar).
Value numberValue(std::string_view text) {
    Value v;
    v.text = text;
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    bool integerText = true;
    for (const char c : text) {
        // (string_view::find_first_of calls memchr once per character: far slower here.)
        if (c == '.' || c == 'e' || c == 'E') {
            integerText = false;
            break;
        }
    }
    if (integerText) {
        if (text.front() == '-') {
            if (std::from_chars(first, last, v.integer).ec == std::errc()) {
                v.type = Value::Type::integer;
                return v;
            }
        } else if (std::from_chars(first, last, v.unsignedInteger).ec == std::errc()) {
            v.type = Value::Type::unsignedInteger;
            return v;
        }
        v.integerLiteral = true;  // beyond 64 bits: read on as a real
    }
    v.type = Value::Type::real;
    if (std::from_chars(first, last, v.real).ec != std::errc()) {
        // Below the smallest double: what strtod gives (zero, or the nearest subnormal). A number
        // beyond the largest double never gets here: the JSON reader refuses it as too big.
        v.real = std::strtod(std::string(text).c_str(), nullptr);
    }
    return v;
}

QString indexed(const char* list, std::size_t index) {
    return QLatin1String(list) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// Descriptions of a mismatch: the key path, then what was expected there.
QString expected(const QString& path, const char* what) {
    return path + QStringLiteral(": ") + QString::fromUtf8(what);
}
constexpr const char* kNumber = "sayı bekleniyordu";
constexpr const char* kInteger = "tam sayı bekleniyordu";
constexpr const char* kTooBig = "tam sayı çok büyük";
constexpr const char* kText = "metin bekleniyordu";
constexpr const char* kBoolean = "mantıksal değer bekleniyordu";
constexpr const char* kList = "liste bekleniyordu";
constexpr const char* kObject = "nesne bekleniyordu";

// Top-level keys of both report kinds.
enum class TopKey : std::uint8_t {
    unknown,
    format,
    modelId,
    contactTolerance,
    rules,
    clashes,
    summary,
    firstModel,
    secondModel,
    clearance,
    firstLayers,
    secondLayers
};

TopKey topKey(std::string_view k, ReportKind kind) {
    if (k == "format") return TopKey::format;
    if (k == "clashes") return TopKey::clashes;
    if (k == "summary") return TopKey::summary;
    if (k == "contact_tolerance_mm") return TopKey::contactTolerance;
    if (kind == ReportKind::package) {
        if (k == "model_id") return TopKey::modelId;
        if (k == "rules") return TopKey::rules;
    } else {
        if (k == "first_model") return TopKey::firstModel;
        if (k == "second_model") return TopKey::secondModel;
        if (k == "clearance_mm") return TopKey::clearance;
        if (k == "first_layers") return TopKey::firstLayers;
        if (k == "second_layers") return TopKey::secondLayers;
    }
    return TopKey::unknown;
}

enum class ClashKey : std::uint8_t {
    unknown,
    rule,
    kind,
    first,
    second,
    distance,
    exact,
    pointFirst,
    pointSecond,
    shape
};

ClashKey clashKey(std::string_view k) {
    switch (k.size()) {
        case 4:
            if (k == "rule") return ClashKey::rule;
            if (k == "kind") return ClashKey::kind;
            break;
        case 5:
            if (k == "first") return ClashKey::first;
            if (k == "exact") return ClashKey::exact;
            if (k == "shape") return ClashKey::shape;
            break;
        case 6:
            if (k == "second") return ClashKey::second;
            break;
        case 11:
            if (k == "distance_mm") return ClashKey::distance;
            break;
        case 14:
            if (k == "point_first_mm") return ClashKey::pointFirst;
            break;
        case 15:
            if (k == "point_second_mm") return ClashKey::pointSecond;
            break;
        default:
            break;
    }
    return ClashKey::unknown;
}

enum class RuleKey : std::uint8_t { unknown, a, b, clearance };

RuleKey ruleKey(std::string_view k) {
    if (k == "a") return RuleKey::a;
    if (k == "b") return RuleKey::b;
    if (k == "clearance_mm") return RuleKey::clearance;
    return RuleKey::unknown;
}

// The summary's counters in the order they are checked.
constexpr std::array<const char*, 11> kCounterNames = {
    "analysed_objects",           "hidden_objects",  "objects_without_mesh", "approximate_objects",
    "incomplete_objects",         "candidate_pairs", "contact_pairs",        "exact_checks",
    "mesh_penetrations_rejected", "penetrations",    "clearance_violations"};
// Counters the app keeps must fit a signed 64-bit value; the others only need to be integers (the
// clash program writes them as unsigned 64-bit values).
constexpr std::array<bool, 11> kKept = {true, true, true, true, true, false, false, false, false, true, true};

int counterIndex(std::string_view k) {
    for (std::size_t i = 0; i < kCounterNames.size(); ++i) {
        if (k == kCounterNames[i]) return int(i);
    }
    return -1;
}

// A typed scalar member: absent, of another type, or present with its value.
enum class Found : std::uint8_t { missing, wrong, ok };

struct PointDraft {
    enum class State : std::uint8_t { missing, notList, list };
    State state = State::missing;
    std::size_t count = 0;
    std::size_t firstBad = std::numeric_limits<std::size_t>::max();
    Vec3 values{};
};

struct ClashDraft {
    enum class KindState : std::uint8_t { missing, wrong, unknown, penetration, clearance };
    KindState kind = KindState::missing;
    std::string unknownKind;
    Found rule = Found::missing;
    Found first = Found::missing;
    Found second = Found::missing;
    Found distance = Found::missing;
    Found exact = Found::missing;
    std::array<PointDraft, 2> points;
    Clash clash;
};

struct RuleDraft {
    Found a = Found::missing;
    Found b = Found::missing;
    Found clearance = Found::missing;
    double clearanceMm = 0.0;
};

struct SummaryDraft {
    std::array<IntegerRead, 11> read{};
    std::array<bool, 11> present{};
    std::array<std::int64_t, 11> values{};
};

// What one top-level key gave: whether it was there, whether its value had the right type, and the
// first fault inside it (a whole message, prefix included).
struct Slot {
    bool seen = false;
    bool ok = false;
    std::optional<QString> failure;

    void reset() { *this = Slot{}; }
    void fail(QString message) {
        if (!failure) failure = std::move(message);
    }
};

enum class FrameKind : std::uint8_t { top, rules, rule, clashes, clash, point, summary, layers };

struct Frame {
    FrameKind kind;
    std::uint8_t key = 0;   // object frames: the key whose value comes next
    std::uint8_t side = 0;  // point: 0 first, 1 second; layers: 0 first, 1 second
    std::size_t count = 0;  // array frames: elements so far
};

class Reader {
public:
    Reader(std::string_view text, ReportKind kind) : text_(text), kind_(kind) { frames_.reserve(8); }

    // The reader's events (rapidjson::Reader's handler). Every handler returns true so that the
    // reader checks the whole text; only a syntax error stops it.
    bool Null() { return value(Value{}); }
    bool Bool(bool b) {
        Value v;
        v.type = Value::Type::boolean;
        v.boolean = b;
        return value(v);
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (skip_ > 0) return true;
        return value(numberValue(std::string_view(text, length)));
    }
    // Not called while numbers come as text; present for the handler's interface.
    bool Int(int) { return true; }
    bool Uint(unsigned) { return true; }
    bool Int64(std::int64_t) { return true; }
    bool Uint64(std::uint64_t) { return true; }
    bool Double(double) { return true; }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (skip_ > 0) return true;
        Value v;
        v.type = Value::Type::text;
        v.text = std::string_view(text, length);
        return value(v);
    }
    bool StartObject() {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        Value v;
        v.type = Value::Type::object;
        return value(v);
    }
    bool StartArray() {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        Value v;
        v.type = Value::Type::array;
        return value(v);
    }
    bool EndObject(rapidjson::SizeType) { return endContainer(); }
    bool EndArray(rapidjson::SizeType) { return endContainer(); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (skip_ > 0) return true;
        const std::string_view k(text, length);
        Frame& frame = frames_.back();
        switch (frame.kind) {
            case FrameKind::top:
                frame.key = std::uint8_t(topKey(k, kind_));
                break;
            case FrameKind::clash:
                frame.key = std::uint8_t(clashKey(k));
                break;
            case FrameKind::rule:
                frame.key = std::uint8_t(ruleKey(k));
                break;
            case FrameKind::summary:
                frame.key = std::uint8_t(counterIndex(k) + 1);
                break;  // 0: unknown
            default:
                break;
        }
        return true;
    }

    // The reader's failure: its own message and the byte offset where it stopped.
    void jsonError(rapidjson::ParseErrorCode code, std::size_t offset) {
        jsonError_ =
            std::string(rapidjson::GetParseError_En(code)) + " (offset " + std::to_string(offset) + ")";
    }

    ReadReport finish();

private:
    QString structure(const QString& description) const {
        return (kind_ == ReportKind::package ? QStringLiteral("clashes.json beklenen yapıda değil: ")
                                             : QStringLiteral("çakışma raporu beklenen yapıda değil: ")) +
               description;
    }

    // Ignores a container value (its contents are only counted through).
    bool skipIfContainer(const Value& v) {
        if (v.isContainer()) skip_ = 1;
        return true;
    }
    void push(FrameKind kind, std::uint8_t side = 0) { frames_.push_back(Frame{kind, 0, side, 0}); }

    bool value(const Value& v);
    bool topValue(Frame& frame, const Value& v);
    bool clashValue(Frame& frame, const Value& v);
    bool pointValue(Frame& frame, const Value& v);
    bool endContainer();
    void endClash();
    void endRule();
    void endSummary();
    void reserveClashes();

    std::string_view text_;
    ReportKind kind_;
    std::vector<Frame> frames_;
    std::size_t skip_ = 0;
    std::optional<std::string> jsonError_;

    bool rootSeen_ = false;
    bool rootIsObject_ = false;

    Slot format_;
    bool formatIsOne_ = false;
    QString formatText_;
    Slot modelId_, contact_, firstModel_, secondModel_, clearance_;
    Slot rules_, clashes_, summary_, firstLayers_, secondLayers_;

    RuleDraft rule_;
    ClashDraft clash_;
    SummaryDraft summaryDraft_;
    ReadReport out_;
};

bool Reader::value(const Value& v) {
    if (skip_ > 0) return true;
    if (frames_.empty()) {
        if (rootSeen_) return true;  // a strict JSON reader never gets here
        rootSeen_ = true;
        rootIsObject_ = v.type == Value::Type::object;
        if (rootIsObject_) {
            push(FrameKind::top);
            return true;
        }
        return skipIfContainer(v);
    }
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case FrameKind::top:
            return topValue(frame, v);
        case FrameKind::clash:
            return clashValue(frame, v);
        case FrameKind::point:
            return pointValue(frame, v);

        case FrameKind::clashes: {
            const std::size_t index = frame.count++;
            if (clashes_.failure) return skipIfContainer(v);
            if (v.type != Value::Type::object) {
                clashes_.fail(structure(expected(indexed("clashes", index), kObject)));
                return skipIfContainer(v);
            }
            clash_ = ClashDraft{};
            push(FrameKind::clash);
            return true;
        }
        case FrameKind::rules: {
            const std::size_t index = frame.count++;
            if (rules_.failure) return skipIfContainer(v);
            if (v.type != Value::Type::object) {
                rules_.fail(structure(expected(indexed("rules", index), kObject)));
                return skipIfContainer(v);
            }
            rule_ = RuleDraft{};
            push(FrameKind::rule);
            return true;
        }
        case FrameKind::rule: {
            const auto key = RuleKey(frame.key);
            if (key == RuleKey::a) rule_.a = v.type == Value::Type::text ? Found::ok : Found::wrong;
            if (key == RuleKey::b) rule_.b = v.type == Value::Type::text ? Found::ok : Found::wrong;
            if (key == RuleKey::clearance) {
                rule_.clearance = v.isNumber() ? Found::ok : Found::wrong;
                if (v.isNumber()) rule_.clearanceMm = v.number();
            }
            return skipIfContainer(v);
        }
        case FrameKind::summary: {
            if (frame.key > 0) {
                const std::size_t i = frame.key - 1u;
                summaryDraft_.present[i] = true;
                std::int64_t n = 0;
                IntegerRead read = readInteger(v, n);
                // Counters that are checked but not kept may use the whole unsigned 64-bit range.
                if (read == IntegerRead::tooBig && !kKept[i] && v.type == Value::Type::unsignedInteger) {
                    read = IntegerRead::ok;
                }
                summaryDraft_.read[i] = read;
                summaryDraft_.values[i] = n;
            }
            return skipIfContainer(v);
        }
        case FrameKind::layers: {
            const std::size_t index = frame.count++;
            Slot& slot = frame.side == 0 ? firstLayers_ : secondLayers_;
            if (slot.failure) return skipIfContainer(v);
            if (v.type != Value::Type::text) {
                slot.fail(structure(
                    expected(indexed(frame.side == 0 ? "first_layers" : "second_layers", index), kText)));
                return skipIfContainer(v);
            }
            (frame.side == 0 ? out_.firstLayers : out_.secondLayers).append(utf8(v.text));
            return true;
        }
    }
    return true;
}

bool Reader::topValue(Frame& frame, const Value& v) {
    const auto key = TopKey(frame.key);
    const auto scalar = [&](Slot& slot, bool ok) {
        slot.reset();
        slot.seen = true;
        slot.ok = ok;
        return skipIfContainer(v);
    };
    switch (key) {
        case TopKey::unknown:
            return skipIfContainer(v);
        case TopKey::format:
            format_.reset();
            format_.seen = true;
            formatIsOne_ = v.isNumber() && v.number() == 1.0 && !v.integerLiteral;
            formatText_ = valueText(v);
            return skipIfContainer(v);
        case TopKey::modelId:
            if (v.type == Value::Type::text) out_.modelId = utf8(v.text);
            return scalar(modelId_, v.type == Value::Type::text);
        case TopKey::firstModel:
            if (v.type == Value::Type::text) out_.firstModel = utf8(v.text);
            return scalar(firstModel_, v.type == Value::Type::text);
        case TopKey::secondModel:
            if (v.type == Value::Type::text) out_.secondModel = utf8(v.text);
            return scalar(secondModel_, v.type == Value::Type::text);
        case TopKey::contactTolerance:
            return scalar(contact_, v.isNumber());
        case TopKey::clearance:
            if (v.isNumber()) out_.clearanceMm = v.number();
            return scalar(clearance_, v.isNumber());
        case TopKey::rules:
            // A repeated key replaces what came before, as a JSON reader building a document would.
            rules_.reset();
            rules_.seen = true;
            out_.rules.clear();
            if (v.type != Value::Type::array) {
                rules_.fail(structure(expected(QStringLiteral("rules"), kList)));
                return skipIfContainer(v);
            }
            push(FrameKind::rules);
            return true;
        case TopKey::clashes:
            clashes_.reset();
            clashes_.seen = true;
            out_.clashes.clear();
            if (v.type != Value::Type::array) {
                clashes_.fail(structure(expected(QStringLiteral("clashes"), kList)));
                return skipIfContainer(v);
            }
            reserveClashes();
            push(FrameKind::clashes);
            return true;
        case TopKey::summary:
            summary_.reset();
            summary_.seen = true;
            if (v.type != Value::Type::object) {
                summary_.fail(structure(expected(QStringLiteral("summary"), kObject)));
                return skipIfContainer(v);
            }
            summaryDraft_ = SummaryDraft{};
            push(FrameKind::summary);
            return true;
        case TopKey::firstLayers:
        case TopKey::secondLayers: {
            const bool first = key == TopKey::firstLayers;
            Slot& slot = first ? firstLayers_ : secondLayers_;
            slot.reset();
            slot.seen = true;
            (first ? out_.firstLayers : out_.secondLayers).clear();
            if (v.type == Value::Type::null) return true;  // null: the side was not limited
            if (v.type != Value::Type::array) {
                slot.fail(
                    structure(expected(QLatin1String(first ? "first_layers" : "second_layers"), kList)));
                return skipIfContainer(v);
            }
            push(FrameKind::layers, first ? 0 : 1);
            return true;
        }
    }
    return true;
}

bool Reader::clashValue(Frame& frame, const Value& v) {
    ClashDraft& d = clash_;
    const bool isText = v.type == Value::Type::text;
    switch (ClashKey(frame.key)) {
        case ClashKey::unknown:
            break;
        case ClashKey::kind:
            if (!isText) {
                d.kind = ClashDraft::KindState::wrong;
            } else if (v.text == "penetration") {
                d.kind = ClashDraft::KindState::penetration;
            } else if (v.text == "clearance") {
                d.kind = ClashDraft::KindState::clearance;
            } else {
                d.kind = ClashDraft::KindState::unknown;
                d.unknownKind = v.text;
            }
            break;
        case ClashKey::rule: {
            std::int64_t n = 0;
            const IntegerRead read = readInteger(v, n);
            d.rule = read == IntegerRead::notInteger ? Found::wrong : Found::ok;
            if (read == IntegerRead::tooBig) {
                // An integer beyond 64 bits indexes no rule; keep it beyond every index by its sign.
                const bool negative = v.real < 0;
                n = negative ? std::numeric_limits<std::int64_t>::min()
                             : std::numeric_limits<std::int64_t>::max();
            }
            d.clash.rule = n;
            break;
        }
        case ClashKey::first:
            d.first = isText ? Found::ok : Found::wrong;
            if (isText) d.clash.first = utf8(v.text);
            break;
        case ClashKey::second:
            d.second = isText ? Found::ok : Found::wrong;
            if (isText) d.clash.second = utf8(v.text);
            break;
        case ClashKey::distance:
            d.distance = v.isNumber() ? Found::ok : Found::wrong;
            if (v.isNumber()) d.clash.distanceMm = v.number();
            break;
        case ClashKey::exact:
            d.exact = v.type == Value::Type::boolean ? Found::ok : Found::wrong;
            d.clash.exact = v.boolean;
            break;
        case ClashKey::pointFirst:
        case ClashKey::pointSecond: {
            const std::uint8_t side = ClashKey(frame.key) == ClashKey::pointFirst ? 0 : 1;
            PointDraft& p = d.points[side];
            p = PointDraft{};
            if (v.type != Value::Type::array) {
                p.state = PointDraft::State::notList;
                break;
            }
            p.state = PointDraft::State::list;
            push(FrameKind::point, side);
            return true;
        }
        case ClashKey::shape:
            d.clash.shape = ClashShape::other;
            if (isText) {
                if (v.text == "end") d.clash.shape = ClashShape::end;
                if (v.text == "crossing") d.clash.shape = ClashShape::crossing;
                if (v.text == "small") d.clash.shape = ClashShape::small;
            }
            break;
    }
    return skipIfContainer(v);
}

bool Reader::pointValue(Frame& frame, const Value& v) {
    PointDraft& p = clash_.points[frame.side];
    const std::size_t index = p.count++;
    if (!v.isNumber()) {
        if (p.firstBad == std::numeric_limits<std::size_t>::max()) p.firstBad = index;
    } else if (index < 3) {
        p.values[index] = v.number();
    }
    return skipIfContainer(v);
}

bool Reader::endContainer() {
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    if (frames_.empty()) return true;
    const FrameKind kind = frames_.back().kind;
    frames_.pop_back();
    switch (kind) {
        case FrameKind::clash:
            endClash();
            break;
        case FrameKind::rule:
            endRule();
            break;
        case FrameKind::summary:
            endSummary();
            break;
        default:
            break;
    }
    return true;
}

void Reader::endClash() {
    if (clashes_.failure) return;
    ClashDraft& d = clash_;
    const std::size_t index = out_.clashes.size();
    const auto path = [&](const char* key) {
        return indexed("clashes", index) + QLatin1Char('.') + QLatin1String(key);
    };
    using KindState = ClashDraft::KindState;
    if (d.kind == KindState::missing || d.kind == KindState::wrong) {
        return clashes_.fail(structure(expected(path("kind"), kText)));
    }
    if (d.kind == KindState::unknown) {
        return clashes_.fail(QStringLiteral("clashes.json: bilinmeyen çakışma türü: ") + utf8(d.unknownKind));
    }
    if (d.rule != Found::ok) return clashes_.fail(structure(expected(path("rule"), kInteger)));
    if (d.first != Found::ok) return clashes_.fail(structure(expected(path("first"), kText)));
    if (d.second != Found::ok) return clashes_.fail(structure(expected(path("second"), kText)));
    if (d.distance != Found::ok) return clashes_.fail(structure(expected(path("distance_mm"), kNumber)));
    if (d.exact != Found::ok) return clashes_.fail(structure(expected(path("exact"), kBoolean)));
    for (std::size_t side = 0; side < 2; ++side) {
        const char* key = side == 0 ? "point_first_mm" : "point_second_mm";
        const PointDraft& p = d.points[side];
        if (p.state != PointDraft::State::list) return clashes_.fail(structure(expected(path(key), kList)));
        if (p.count != 3) {
            return clashes_.fail(QStringLiteral("clashes.json: ") + QLatin1String(key) +
                                 QStringLiteral(" üç değer içermeli"));
        }
        if (p.firstBad < 3) {
            return clashes_.fail(structure(expected(indexed("", p.firstBad).prepend(path(key)), kNumber)));
        }
    }
    d.clash.penetration = d.kind == KindState::penetration;
    d.clash.pointFirstMm = d.points[0].values;
    d.clash.pointSecondMm = d.points[1].values;
    out_.clashes.push_back(std::move(d.clash));
}

void Reader::endRule() {
    if (rules_.failure) return;
    const QString path = indexed("rules", out_.rules.size());
    if (rule_.a != Found::ok) return rules_.fail(structure(expected(path + QStringLiteral(".a"), kText)));
    if (rule_.b != Found::ok) return rules_.fail(structure(expected(path + QStringLiteral(".b"), kText)));
    if (rule_.clearance != Found::ok) {
        return rules_.fail(structure(expected(path + QStringLiteral(".clearance_mm"), kNumber)));
    }
    out_.rules.push_back(ClashRule{rule_.clearanceMm});
}

void Reader::endSummary() {
    const SummaryDraft& s = summaryDraft_;
    for (std::size_t i = 0; i < kCounterNames.size(); ++i) {
        const QString path = QStringLiteral("summary.") + QLatin1String(kCounterNames[i]);
        if (!s.present[i] || s.read[i] == IntegerRead::notInteger) {
            return summary_.fail(structure(expected(path, kInteger)));
        }
        if (s.read[i] == IntegerRead::tooBig) return summary_.fail(structure(expected(path, kTooBig)));
    }
    ClashSummary& out = out_.summary;
    out.analysedObjects = s.values[0];
    out.hiddenObjects = s.values[1];
    out.objectsWithoutMesh = s.values[2];
    out.approximateObjects = s.values[3];
    out.incompleteObjects = s.values[4];
    out.penetrations = s.values[9];
    out.clearanceViolations = s.values[10];
    summary_.ok = true;
}

// Reserves the clash list once, from a count of the "kind" keys in the text, so that the list is not
// regrown (a regrowth briefly holds the old and the new list, half again the memory of the values).
// The count is an upper bound for a report of the clash program; it is capped by the text's size so
// that a text of many short "kind" strings cannot ask for more than the text itself.
void Reader::reserveClashes() {
    // "k" is rare in a report outside "kind" (no key, UUID or number has one), so a byte search for
    // it is fast where a search for the whole word is not.
    std::size_t count = 0;
    const char* at = text_.data();
    const char* const end = text_.data() + text_.size();
    while (at < end) {
        const auto* k = static_cast<const char*>(std::memchr(at, 'k', std::size_t(end - at)));
        if (!k) break;
        if (k > text_.data() && k[-1] == '"' && end - k >= 5 && std::memcmp(k, "kind\"", 5) == 0) ++count;
        at = k + 1;
    }
    out_.clashes.reserve(std::min(count, text_.size() / 256 + 1));
}

ReadReport Reader::finish() {
    if (jsonError_) throw ClashFormatError(QString::fromStdString(*jsonError_));
    const bool package = kind_ == ReportKind::package;
    if (!rootIsObject_) {
        throw ClashFormatError(package ? QStringLiteral("clashes.json bir nesne değil")
                                       : QStringLiteral("çakışma raporu bir nesne değil"));
    }
    if (!format_.seen || !formatIsOne_) {
        throw ClashFormatError(QStringLiteral("Desteklenmeyen çakışma raporu biçimi: ") +
                               (format_.seen ? formatText_ : QStringLiteral("null")));
    }
    const auto checkList = [&](const Slot& slot, const char* key, const char* what) {
        if (!slot.seen) throw ClashFormatError(structure(expected(QLatin1String(key), what)));
        if (slot.failure) throw ClashFormatError(*slot.failure);
    };
    const auto checkScalar = [&](const Slot& slot, const char* key, const char* what) {
        if (!slot.seen || !slot.ok) throw ClashFormatError(structure(expected(QLatin1String(key), what)));
    };
    if (package) {
        checkList(rules_, "rules", kList);
        checkList(clashes_, "clashes", kList);
        const auto ruleCount = qint64(out_.rules.size());
        for (const Clash& clash : out_.clashes) {
            if (clash.rule < 0 || clash.rule >= ruleCount) {
                throw ClashFormatError(
                    QStringLiteral("clashes.json: çakışma var olmayan bir kurala işaret ediyor"));
            }
        }
        checkScalar(modelId_, "model_id", kText);
        checkScalar(contact_, "contact_tolerance_mm", kNumber);
        checkList(summary_, "summary", kObject);
    } else {
        checkScalar(firstModel_, "first_model", kText);
        checkScalar(secondModel_, "second_model", kText);
        checkScalar(contact_, "contact_tolerance_mm", kNumber);
        checkScalar(clearance_, "clearance_mm", kNumber);
        // Missing or null layer lists are an unlimited side.
        if (firstLayers_.failure) throw ClashFormatError(*firstLayers_.failure);
        if (secondLayers_.failure) throw ClashFormatError(*secondLayers_.failure);
        checkList(clashes_, "clashes", kList);
        checkList(summary_, "summary", kObject);
    }
    return std::move(out_);
}

}  // namespace

ReadReport readReport(std::string_view text, ReportKind kind) {
    Reader reader(text, kind);
    rapidjson::Reader json;
    rapidjson::MemoryStream stream(text.data(), text.size());
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = json.Parse<kFlags>(stream, reader);
    if (result.IsError()) {
        reader.jsonError(result.Code(), result.Offset());
    } else if (stream.Tell() != text.size()) {
        // The stream ends its text at a NUL byte; anything after one is text after the document.
        reader.jsonError(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    }
    return reader.finish();
}

}  // namespace qv::detail
