#pragma once
// The JSON clash report: the clash and summary members, and writing the document to its file.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include <clash_engine/clash_run.h>

#include "json_layout.h"
#include "model_manager/clash_plan.h"

namespace kv::kvclash {

struct ReportSummary {
    model::ObjectCounters objects;
    std::uint64_t candidate_pairs = 0;
    std::uint64_t contact_pairs = 0;
    std::uint64_t exact_checks = 0;
    std::uint64_t mesh_penetrations_rejected = 0;
    std::uint32_t penetrations = 0;
    std::uint32_t clearance_violations = 0;
};

// Counts penetrations (kind 0) and clearance violations (the rest) of the records.
ReportSummary summarise(const model::ObjectCounters& objects, const clash::ClashOutcome& outcome,
                        bool with_exact_counters);

// "clashes": [ ... ]
void write_clashes(JsonLayout& json, std::span<const clash::ClashRecord> records);
// "summary": { ... }
void write_summary(JsonLayout& json, const ReportSummary& summary);

// Without a path: nothing. Otherwise creates or truncates the file, writes the document in place and
// prints "rapor      {path}" on `out`. Failure: "{path}: {system text}".
std::optional<std::string> write_report(const std::optional<std::string>& path, const std::string& document,
                                        std::ostream& out);

}  // namespace kv::kvclash
