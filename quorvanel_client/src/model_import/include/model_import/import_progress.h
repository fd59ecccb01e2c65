#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

// Stages of an import, in the order the import tool goes through them.
enum class ImportStage { starting, reading, meshing, writing, clash };

// One progress report of the import tool: an immutable value.
struct ImportProgress {
    ImportStage stage = ImportStage::starting;
    std::int64_t done = 0;
    std::int64_t total = 0;

    bool operator==(const ImportProgress&) const = default;

    // A line of the tool's standard error that is a progress report: it begins with "{" (no leading
    // blank), is a JSON object and names one of the four working stages. Counts that are missing,
    // negative or not numbers count as 0; fractions are cut; values beyond the integer range saturate.
    static std::optional<ImportProgress> parse(const QString& line);

    // The text of a line that is a JSON object with a text member "error"; none otherwise.
    static std::optional<QString> parseError(const QString& line);

    // The Turkish stage text the import card shows (through the translation function).
    QString label() const;

    // done / total clamped to 0..1; none while total is below 1 (the bar then runs without a value).
    std::optional<double> fraction() const;

    // "ImportProgress(meshing, 12/40)".
    QString toString() const;
};

QString importStageName(ImportStage stage);

}  // namespace qv

template <>
struct std::hash<qv::ImportProgress> {
    std::size_t operator()(const qv::ImportProgress& p) const noexcept;
};
