#include "model_import/import_progress.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace qv {
namespace {

std::optional<nlohmann::json> parseObject(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    nlohmann::json value = nlohmann::json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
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
    if (!(v >= 0)) return 0;  // negative or NaN
    // 2^63 as a double is the first value that no longer fits.
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(std::trunc(v));
}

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
    return {};
}

std::optional<ImportProgress> ImportProgress::parse(const QString& line) {
    if (!line.startsWith(QLatin1Char('{'))) return std::nullopt;
    const auto object = parseObject(line);
    if (!object) return std::nullopt;
    const auto stage = stageOf(*object);
    if (!stage) return std::nullopt;
    return ImportProgress{*stage, countOf(*object, "done"), countOf(*object, "total")};
}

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
        case ImportStage::starting: return QStringLiteral("Başlatılıyor");
        case ImportStage::reading: return QStringLiteral("Dosya okunuyor");
        case ImportStage::meshing: return QStringLiteral("Nesneler işleniyor ") + counts;
        case ImportStage::writing: return QStringLiteral("Model yazılıyor ") + counts;
        case ImportStage::clash: return QStringLiteral("Çakışma analizi ") + counts;
    }
    return {};
}

std::optional<double> ImportProgress::fraction() const {
    if (total < 1) return std::nullopt;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString ImportProgress::toString() const {
    return QStringLiteral("ImportProgress(") + importStageName(stage) + QStringLiteral(", ") +
           QString::number(done) + QLatin1Char('/') + QString::number(total) + QLatin1Char(')');
}

}  // namespace qv

std::size_t std::hash<qv::ImportProgress>::operator()(const qv::ImportProgress& p) const noexcept {
    std::size_t h = std::hash<int>{}(int(p.stage));
    h = h * 1000003u ^ std::hash<std::int64_t>{}(p.done);
    h = h * 1000003u ^ std::hash<std::int64_t>{}(p.total);
    return h;
}
