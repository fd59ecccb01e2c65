/*
 * Reads the JSON lines that the import tool writes: progress objects with a stage and
 * "done"/"total" counts, and objects with an "error" text. Each line is first passed through
 * withHugeNumbersSaturated, which replaces numbers beyond the range of a double so that the
 * limited parser does not refuse the whole line, then parsed into an object. stageOf and countOf
 * pick the fields, turning unknown stages into no progress and odd counts into 0 or the int64
 * maximum. The rest formats a progress value as a label, a fraction, a debug string and a hash.
 */
#include "model_import/import_progress.h"

#include <json_input/nesting_limit.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qv {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the JSON number that starts at `start` (a '-' or a digit), as far as the number grammar
// reaches; start + 1 for a '-' that starts no number.
std::size_t numberEnd(std::string_view text, std::size_t start) {
    std::size_t i = start;
    if (text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (i < text.size() && isDigit(text[i])) {
        while (i < text.size() && isDigit(text[i])) ++i;
    } else {
        // A lone '-' yields start + 1, which the caller reads as "no number" and copies as a plain
        // character.
        return start + 1;
    }
    if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
        i += 2;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Whether a JSON number token lies beyond the largest finite double (underflow does not count: the
// parser takes it as 0).
bool overflowsDouble(std::string_view token) {
    std::size_t i = token[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    const std::size_t intEnd = i;
    std::size_t fracStart = i;
    std::size_t fracEnd = i;
    if (i < token.size() && token[i] == '.') {
        fracStart = ++i;
        while (i < token.size() && isDigit(token[i])) ++i;
        fracEnd = i;
    }
    std::int64_t exponent = 0;
    if (i < token.size()) {  // 'e' or 'E'
        ++i;
        const bool negative = token[i] == '-';
        if (token[i] == '+' || token[i] == '-') ++i;
        for (; i < token.size(); ++i) {
            // The exponent stops growing past 1e9, far beyond any limit that matters, so a long
            // exponent cannot overflow int64.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (token[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // Decimal exponent of the first significant digit.
    std::int64_t leading = 0;
    std::size_t firstInt = intStart;
    while (firstInt < intEnd && token[firstInt] == '0') ++firstInt;
    if (firstInt < intEnd) {
        leading = static_cast<std::int64_t>(intEnd - firstInt) - 1 + exponent;
    } else {
        std::size_t firstFrac = fracStart;
        while (firstFrac < fracEnd && token[firstFrac] == '0') ++firstFrac;
        // All digits zero: the value is 0 whatever the exponent.
        if (firstFrac == fracEnd) return false;  // zero
        leading = -static_cast<std::int64_t>(firstFrac - fracStart) - 1 + exponent;
    }
    const int maxLeading = std::numeric_limits<double>::max_exponent10;  // 308
    // Only a leading exponent of exactly 308 is ambiguous: from_chars decides, so "1.7e308" fits
    // and "1.8e308" reports out of range.
    if (leading != maxLeading) return leading > maxLeading;
    double value = 0;
    return std::from_chars(token.data(), token.data() + token.size(), value).ec ==
           std::errc::result_out_of_range;
}

// The JSON parser refuses a whole line for one number beyond the range of a double (1e400). A count
// that large must saturate like any other huge count (1e19), so such numbers outside texts are
// rewritten as the largest finite double, keeping their sign, before parsing. One pass over the line.
std::string withHugeNumbersSaturated(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inText = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (inText) {
            // An escape pair is copied whole, so an escaped quote does not end the text.
            if (c == '\\' && i + 1 < text.size()) {
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            // A closing quote leaves the text; any other character keeps it open.
            inText = c != '"';
        } else if (c == '"') {
            inText = true;
        } else if (c == '-' || isDigit(c)) {
            const std::size_t end = numberEnd(text, i);
            const std::string_view token = text.substr(i, end - i);
            // A '-' followed by no digit is not a number and falls through to be copied as one
            // character.
            if (end > i + 1 || isDigit(c)) {
                if (overflowsDouble(token)) {
                    // The replacement is the largest finite double, which countOf later saturates
                    // to the int64 maximum.
                    out += c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308";
                } else {
                    out.append(token);
                }
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::optional<nlohmann::json> parseObject(const QString& line) {
    const std::string text = withHugeNumbersSaturated(line.toStdString());
    // Any parse failure, including the nesting limit, gives a discarded value; a valid array or
    // scalar is refused like malformed text.
    nlohmann::json value = kv::json::parse_limited_or_discarded<nlohmann::json>(text);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// A count from the tool: numbers not below 0 are cut to integers; anything else is 0. Huge values
// saturate instead of going through an undefined float-to-integer conversion.
std::int64_t countOf(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : std::int64_t(v);
    }
    if (it->is_number_integer()) return std::max<std::int64_t>(0, it->get<std::int64_t>());
    const double v = it->get<double>();
    // The negated comparison also catches NaN, for which every comparison is false.
    if (!(v >= 0)) return 0;  // negative or NaN
    // 2^63 as a double is the first value that no longer fits.
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(std::trunc(v));
}

// Only the four tool stages are accepted; "starting" or an unknown name makes the line no progress
// at all.
std::optional<ImportStage> stageOf(const nlohmann::json& object) {
    const auto it = object.find("stage");
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const auto& name = it->get_ref<const std::string&>();
    if (name == "reading") return ImportStage::reading;
    if (name == "meshing") return ImportStage::meshing;
    if (name == "writing") return ImportStage::writing;
    if (name == "clash") return ImportStage::clash;
    return std::nullopt;
}

}  // namespace

QString importStageName(ImportStage stage) {
    switch (stage) {
        case ImportStage::starting: return QStringLiteral("starting");
        case ImportStage::reading: return QStringLiteral("reading");
        case ImportStage::meshing: return QStringLiteral("meshing");
        case ImportStage::writing: return QStringLiteral("writing");
        case ImportStage::clash: return QStringLiteral("clash");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

std::optional<ImportProgress> ImportProgress::parse(const QString& line) {
    // A cheap check before any parsing: most non-progress lines are skipped without building JSON.
    if (!line.startsWith(QLatin1Char('{'))) return std::nullopt;
    const auto object = parseObject(line);
    if (!object) return std::nullopt;
    const auto stage = stageOf(*object);
    if (!stage) return std::nullopt;
    return ImportProgress{*stage, countOf(*object, "done"), countOf(*object, "total")};
}

// Unlike parse, no leading '{' is required; any line that parses as an object with a string
// "error" counts.
std::optional<QString> ImportProgress::parseError(const QString& line) {
    const auto object = parseObject(line);
    if (!object) return std::nullopt;
    const auto it = object->find("error");
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString ImportProgress::label() const {
    const QString counts = QString::number(done) + QStringLiteral(" / ") + QString::number(total);
    switch (stage) {
        // The starting and reading stages show no counts.
        case ImportStage::starting: return QStringLiteral("Başlatılıyor");
        case ImportStage::reading: return QStringLiteral("Dosya okunuyor");
        case ImportStage::meshing: return QStringLiteral("Nesneler işleniyor ") + counts;
        case ImportStage::writing: return QStringLiteral("Model yazılıyor ") + counts;
        case ImportStage::clash: return QStringLiteral("Çakışma analizi ") + counts;
    }
    return {};
}

std::optional<double> ImportProgress::fraction() const {
    // Without a positive total there is no fraction; done above total, as in 150 of 100, is
    // clamped to 1.0.
    if (total < 1) return std::nullopt;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString ImportProgress::toString() const {
    return QStringLiteral("ImportProgress(") + importStageName(stage) + QStringLiteral(", ") +
           QString::number(done) + QLatin1Char('/') + QString::number(total) + QLatin1Char(')');
}

}  // namespace qv

// Folds stage, done and total with a multiply-and-xor step, so equal progress values hash alike
// and order matters.
std::size_t std::hash<qv::ImportProgress>::operator()(const qv::ImportProgress& p) const noexcept {
    std::size_t h = std::hash<int>{}(int(p.stage));
    h = h * 1000003u ^ std::hash<std::int64_t>{}(p.done);
    h = h * 1000003u ^ std::hash<std::int64_t>{}(p.total);
    return h;
}
