/*
 * Encodes a tree of EncodableValue into tagged bytes and decodes it back. Writer appends to a
 * caller's vector; Reader walks a bounded buffer, and every step returns false as soon as the
 * input runs short, so a failure anywhere fails the whole decode. The public codecs build on the
 * two: a message is one value, a method call is a name value followed by an arguments value, and a
 * reply is an envelope byte followed by the result or the error fields. Every decode also fails
 * when bytes are left over after the expected values.
 */
#include <embedding/standard_codec.h>

#include <bit>
#include <cstring>
#include <type_traits>

namespace embedding {
namespace {

// Scalar copies values in the host's byte order, so the stream is little-endian only on a
// little-endian host; the assert stops a build anywhere else.
static_assert(std::endian::native == std::endian::little, "the codec writes little-endian values");

// One type byte per value, then its payload. Sizes are written compactly: below 254 in one byte,
// up to 0xFFFF as 254 and two bytes, otherwise 255 and four bytes. Fixed-width payloads (float64 and
// the typed lists) start at an offset that is a multiple of their element size, so a reader could
// view them in place.
enum class Tag : uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

// Nesting deeper than this is refused while decoding, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// Holds the output vector by reference, so the vector must outlive the writer; several writers on
// one vector continue the same stream.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void Byte(uint8_t b) { out_.push_back(b); }

    void Bytes(const void* data, size_t size) {
        auto p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }

    template <typename T>
    void Scalar(T v) {
        Bytes(&v, sizeof v);
    }

    // Example: 253 is the single byte 253; 300 is 254 followed by 0x2C 0x01; 70000 is 255 followed
    // by four bytes.
    void Size(size_t size) {
        if (size < 254) {
            Byte(static_cast<uint8_t>(size));
        } else if (size <= 0xFFFF) {
            Byte(254);
            Scalar(static_cast<uint16_t>(size));
        } else {
            Byte(255);
            Scalar(static_cast<uint32_t>(size));
        }
    }

    // Pads with zeros relative to the start of the output vector, not to a memory address;
    // Reader::Align counts from the start of its buffer, so the two agree. Example: after three
    // bytes, an alignment of 8 adds five zeros.
    void Align(size_t alignment) {
        while (out_.size() % alignment != 0) Byte(0);
    }

    // Layout is tag, count, padding, then the raw elements. Example: a two-element Int32List at
    // offset 0 has its tag at 0, its count at 1, padding at 2 and 3, and data at 4 to 11.
    template <typename T>
    void TypedList(Tag tag, const std::vector<T>& values) {
        Byte(static_cast<uint8_t>(tag));
        Size(values.size());
        Align(sizeof(T));
        if (!values.empty()) Bytes(values.data(), values.size() * sizeof(T));
    }

    // std::visit picks the Write overload for whichever alternative the value holds; an
    // alternative with no matching overload would not compile.
    void Value(const EncodableValue& value) {
        std::visit([this](const auto& v) { Write(v); }, value.AsVariant());
    }

private:
    void Write(std::monostate) { Byte(static_cast<uint8_t>(Tag::Null)); }
    void Write(bool v) { Byte(static_cast<uint8_t>(v ? Tag::True : Tag::False)); }
    void Write(int32_t v) {
        Byte(static_cast<uint8_t>(Tag::Int32));
        Scalar(v);
    }
    void Write(int64_t v) {
        Byte(static_cast<uint8_t>(Tag::Int64));
        Scalar(v);
    }
    // Example: a double on its own takes 16 bytes: tag at 0, seven padding bytes, value at 8 to
    // 15.
    void Write(double v) {
        Byte(static_cast<uint8_t>(Tag::Float64));
        Align(8);
        Scalar(v);
    }
    void Write(const std::string& v) {
        Byte(static_cast<uint8_t>(Tag::String));
        Size(v.size());
        Bytes(v.data(), v.size());
    }
    void Write(const std::vector<uint8_t>& v) { TypedList(Tag::Uint8List, v); }
    void Write(const std::vector<int32_t>& v) { TypedList(Tag::Int32List, v); }
    void Write(const std::vector<int64_t>& v) { TypedList(Tag::Int64List, v); }
    void Write(const std::vector<double>& v) { TypedList(Tag::Float64List, v); }
    void Write(const std::vector<float>& v) { TypedList(Tag::Float32List, v); }
    void Write(const EncodableList& v) {
        Byte(static_cast<uint8_t>(Tag::List));
        Size(v.size());
        for (const auto& item : v) Value(item);
    }
    // Entries go out in the map's iteration order, each as its key value followed by its item
    // value.
    void Write(const EncodableMap& v) {
        Byte(static_cast<uint8_t>(Tag::Map));
        Size(v.size());
        for (const auto& [key, item] : v) {
            Value(key);
            Value(item);
        }
    }

    std::vector<uint8_t>& out_;
};

// Reads through a pointer it does not own; pos_ never passes size_, because every advance is
// checked against Remaining first.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ == size_; }
    size_t Remaining() const { return size_ - pos_; }

    bool Byte(uint8_t& b) {
        if (Remaining() < 1) return false;
        b = data_[pos_++];
        return true;
    }

    template <typename T>
    bool Scalar(T& v) {
        if (Remaining() < sizeof v) return false;
        std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }

    bool Size(size_t& size) {
        uint8_t b = 0;
        if (!Byte(b)) return false;
        if (b < 254) {
            size = b;
        } else if (b == 254) {
            uint16_t v = 0;
            if (!Scalar(v)) return false;
            size = v;
        } else {
            uint32_t v = 0;
            if (!Scalar(v)) return false;
            size = v;
        }
        return true;
    }

    // Example: at position 5 with alignment 8, pad is (8 - 5) % 8 = 3; at position 8 it is (8 - 0)
    // % 8 = 0. Padding bytes are skipped without checking that they are zero.
    bool Align(size_t alignment) {
        size_t pad = (alignment - pos_ % alignment) % alignment;
        if (Remaining() < pad) return false;
        pos_ += pad;
        return true;
    }

    template <typename T>
    bool TypedList(std::vector<T>& out) {
        size_t count = 0;
        if (!Size(count) || !Align(sizeof(T))) return false;
        // Dividing Remaining by the element size, rather than multiplying the count, cannot
        // overflow, and the check comes before resize, so a forged count never allocates more than
        // the input could hold.
        if (count > Remaining() / sizeof(T)) return false;
        out.resize(count);
        if (count) std::memcpy(out.data(), data_ + pos_, count * sizeof(T));
        pos_ += count * sizeof(T);
        return true;
    }

    // Depth is 0 at the top and grows by one per list or map level, so a value nested at depth 257
    // is refused.
    bool Value(EncodableValue& out, int depth) {
        if (depth > kMaxDepth) return false;
        uint8_t tag = 0;
        if (!Byte(tag)) return false;
        switch (static_cast<Tag>(tag)) {
            case Tag::Null:
                out = EncodableValue();
                return true;
            case Tag::True:
                out = EncodableValue(true);
                return true;
            case Tag::False:
                out = EncodableValue(false);
                return true;
            case Tag::Int32: {
                int32_t v = 0;
                if (!Scalar(v)) return false;
                out = EncodableValue(v);
                return true;
            }
            case Tag::Int64: {
                int64_t v = 0;
                if (!Scalar(v)) return false;
                out = EncodableValue(v);
                return true;
            }
            case Tag::Float64: {
                double v = 0;
                if (!Align(8) || !Scalar(v)) return false;
                out = EncodableValue(v);
                return true;
            }
            case Tag::String: {
                size_t size = 0;
                // The length is checked against the bytes left before any string is built.
                if (!Size(size) || size > Remaining()) return false;
                out = EncodableValue(std::string(reinterpret_cast<const char*>(data_ + pos_), size));
                pos_ += size;
                return true;
            }
            case Tag::Uint8List:
                return ReadTyped<uint8_t>(out);
            case Tag::Int32List:
                return ReadTyped<int32_t>(out);
            case Tag::Int64List:
                return ReadTyped<int64_t>(out);
            case Tag::Float64List:
                return ReadTyped<double>(out);
            case Tag::Float32List:
                return ReadTyped<float>(out);
            case Tag::List: {
                size_t count = 0;
                // Every element takes at least one byte, which bounds the allocation by the input size.
                if (!Size(count) || count > Remaining()) return false;
                EncodableList list(count);
                for (auto& item : list)
                    if (!Value(item, depth + 1)) return false;
                out = EncodableValue(std::move(list));
                return true;
            }
            case Tag::Map: {
                size_t count = 0;
                // Each entry needs at least two bytes, one tag for its key and one for its item,
                // which bounds the count by half the remaining input.
                if (!Size(count) || count > Remaining() / 2) return false;
                EncodableMap map;
                for (size_t i = 0; i < count; ++i) {
                    EncodableValue key, item;
                    if (!Value(key, depth + 1) || !Value(item, depth + 1)) return false;
                    // With a duplicate key, the later item replaces the earlier one.
                    map.insert_or_assign(std::move(key), std::move(item));
                }
                out = EncodableValue(std::move(map));
                return true;
            }
        }
        // Reached for any tag byte that Tag does not list, such as 5 or anything above 14.
        return false;
    }

private:
    template <typename T>
    bool ReadTyped(EncodableValue& out) {
        std::vector<T> values;
        if (!TypedList(values)) return false;
        out = EncodableValue(std::move(values));
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reply envelopes: a leading 0 for success (then the value); any other leading byte is an error, then
// code (string), message (string or null), details and, optionally, a stack trace (string or null).
// Errors are written with a leading 1 and without a stack trace.
constexpr uint8_t kEnvelopeSuccess = 0;
constexpr uint8_t kEnvelopeError = 1;

}  // namespace

// A function-local static is built once on the first call, and C++ makes that initialisation
// thread-safe.
const StandardMessageCodec& StandardMessageCodec::GetInstance() {
    static const StandardMessageCodec instance;
    return instance;
}

std::vector<uint8_t> StandardMessageCodec::EncodeMessage(const EncodableValue& value) const {
    std::vector<uint8_t> out;
    Writer(out).Value(value);
    return out;
}

// A null pointer with a nonzero size is refused; an empty input fails too, because no tag byte can
// be read.
std::optional<EncodableValue> StandardMessageCodec::DecodeMessage(const uint8_t* bytes, size_t size) const {
    if (!bytes && size) return std::nullopt;
    Reader reader(bytes, size);
    EncodableValue value;
    if (!reader.Value(value, 0) || !reader.AtEnd()) return std::nullopt;
    return value;
}

const StandardMethodCodec& StandardMethodCodec::GetInstance() {
    static const StandardMethodCodec instance;
    return instance;
}

// Two values back to back, the method name as a string and then the arguments, with no outer list
// around them.
std::vector<uint8_t> StandardMethodCodec::EncodeMethodCall(const MethodCall& call) const {
    std::vector<uint8_t> out;
    Writer writer(out);
    writer.Value(EncodableValue(call.method_name()));
    writer.Value(call.arguments());
    return out;
}

std::optional<MethodCall> StandardMethodCodec::DecodeMethodCall(const uint8_t* bytes, size_t size) const {
    if (!bytes && size) return std::nullopt;
    Reader reader(bytes, size);
    EncodableValue name, arguments;
    if (!reader.Value(name, 0) || !reader.Value(arguments, 0) || !reader.AtEnd()) return std::nullopt;
    auto method = std::get_if<std::string>(&name);
    // A name that decodes as anything other than a string makes the whole call invalid.
    if (!method) return std::nullopt;
    return MethodCall(*method, std::move(arguments));
}

// The envelope byte counts toward alignment. Example: a double result has its tag at 1, padding at
// 2 to 7 and its value at 8 to 15.
std::vector<uint8_t> StandardMethodCodec::EncodeSuccessEnvelope(const EncodableValue& result) const {
    std::vector<uint8_t> out;
    Writer writer(out);
    writer.Byte(kEnvelopeSuccess);
    writer.Value(result);
    return out;
}

std::vector<uint8_t> StandardMethodCodec::EncodeErrorEnvelope(const std::string& code,
                                                              const std::string& message,
                                                              const EncodableValue& details) const {
    std::vector<uint8_t> out;
    Writer writer(out);
    writer.Byte(kEnvelopeError);
    writer.Value(EncodableValue(code));
    // The message is always written as a string, even when it is empty, never as null.
    writer.Value(EncodableValue(message));
    writer.Value(details);
    return out;
}

// An empty reply is valid input and comes back as a default MethodReply; a null pointer with a
// nonzero size fails.
std::optional<MethodReply> StandardMethodCodec::DecodeReply(const uint8_t* bytes, size_t size) const {
    MethodReply reply;
    if (size == 0) return reply;  // NotImplemented
    if (!bytes) return std::nullopt;
    Reader reader(bytes, size);
    uint8_t kind = 0;
    // The result is not checked because size is nonzero here, so one byte is always there to read.
    reader.Byte(kind);
    if (kind == kEnvelopeSuccess) {
        if (!reader.Value(reply.value, 0) || !reader.AtEnd()) return std::nullopt;
        reply.kind = MethodReply::Kind::Success;
        return reply;
    }
    // Every leading byte other than 0 is taken as an error envelope.
    EncodableValue code, message;
    // The error details are decoded straight into reply.value.
    if (!reader.Value(code, 0) || !reader.Value(message, 0) || !reader.Value(reply.value, 0))
        return std::nullopt;
    auto code_text = std::get_if<std::string>(&code);
    if (!code_text) return std::nullopt;
    if (auto text = std::get_if<std::string>(&message))
        reply.error_message = *text;
    else if (!message.IsNull())
        return std::nullopt;
    // An optional fourth value is the stack trace; it must be a string or null and must be the
    // last bytes of the input.
    if (!reader.AtEnd()) {
        EncodableValue stacktrace;
        if (!reader.Value(stacktrace, 0) || !reader.AtEnd()) return std::nullopt;
        if (auto text = std::get_if<std::string>(&stacktrace))
            reply.error_stacktrace = *text;
        else if (!stacktrace.IsNull())
            return std::nullopt;
    }
    // Kind and code are set only after every check has passed, so a failed decode never returns a
    // half-filled error.
    reply.kind = MethodReply::Kind::Error;
    reply.error_code = *code_text;
    return reply;
}

}  // namespace embedding
