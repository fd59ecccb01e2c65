/*
 * Turns a clash run's outcome into the report's JSON members and writes the finished document to a
 * file. summarise reduces the object counters and the outcome's records to one ReportSummary.
 * write_clashes and write_summary then append the "clashes" and "summary" members to a JsonLayout
 * that the caller has already opened as an object, and write_report takes the finished text. No
 * state is kept between calls.
 */
#include "clash_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::kvclash {

namespace {

// Only the three named shapes have a report name; any other value gives null, and write_clashes
// then leaves the "shape" member out.
const char* shape_name(clash::PenetrationShape shape) {
    switch (shape) {
    case clash::PenetrationShape::End: return "end";
    case clash::PenetrationShape::Crossing: return "crossing";
    case clash::PenetrationShape::Small: return "small";
    default: return nullptr;
    }
}

void write_point(JsonLayout& json, const spatial::Point3& p) {
    json.begin_array();
    for (const double v : p) json.number(v);
    json.end_array();
}

// The system's message followed by its number, so errno 2 ends in "(os error 2)".
std::string os_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace

ReportSummary summarise(const model::ObjectCounters& objects, const clash::ClashOutcome& outcome,
                        bool with_exact_counters) {
    ReportSummary s;
    s.objects = objects;
    s.candidate_pairs = outcome.candidate_pairs;
    s.contact_pairs = outcome.contact_pairs;
    // Without exact counters these two stay 0, and write_summary still writes them as 0.
    if (with_exact_counters) {
        s.exact_checks = outcome.exact_checks;
        s.mesh_penetrations_rejected = outcome.mesh_penetrations_rejected;
    }
    for (const auto& r : outcome.records) {
        if (r.kind == clash::RecordKind::Penetration) ++s.penetrations;
    }
    // Every record that is not a penetration counts as a clearance violation: 5 records with 2
    // penetrations give 3.
    s.clearance_violations = static_cast<std::uint32_t>(outcome.records.size()) - s.penetrations;
    return s;
}

void write_clashes(JsonLayout& json, std::span<const clash::ClashRecord> records) {
    json.key("clashes");
    json.begin_array();
    for (const clash::ClashRecord& r : records) {
        json.begin_object();
        json.key("rule");
        json.integer(r.rule);
        json.key("kind");
        json.string(r.kind == clash::RecordKind::Penetration ? "penetration" : "clearance");
        json.key("first");
        json.uuid(model::to_uuid(r.first));
        json.key("second");
        json.uuid(model::to_uuid(r.second));
        json.key("distance_mm");
        json.number(r.distance_mm);
        json.key("exact");
        json.boolean(r.exact);
        json.key("point_first_mm");
        write_point(json, r.point_first_mm);
        json.key("point_second_mm");
        write_point(json, r.point_second_mm);
        if (const char* shape = shape_name(r.shape)) {
            json.key("shape");
            json.string(shape);
        }
        json.end_object();
    }
    json.end_array();
}

void write_summary(JsonLayout& json, const ReportSummary& s) {
    json.key("summary");
    json.begin_object();
    // The array's order is the members' order in the report; the 32-bit counts widen to the 64-bit
    // integer writer.
    const std::pair<const char*, std::uint64_t> members[] = {
        {"analysed_objects", s.objects.analysed_objects},
        {"hidden_objects", s.objects.hidden_objects},
        {"objects_without_mesh", s.objects.objects_without_mesh},
        {"approximate_objects", s.objects.approximate_objects},
        {"incomplete_objects", s.objects.incomplete_objects},
        {"candidate_pairs", s.candidate_pairs},
        {"contact_pairs", s.contact_pairs},
        {"exact_checks", s.exact_checks},
        {"mesh_penetrations_rejected", s.mesh_penetrations_rejected},
        {"penetrations", s.penetrations},
        {"clearance_violations", s.clearance_violations},
    };
    for (const auto& [name, value] : members) {
        json.key(name);
        json.integer(value);
    }
    json.end_object();
}

std::optional<std::string> write_report(const std::optional<std::string>& path, const std::string& document,
                                        std::ostream& out) {
    if (!path) return std::nullopt;
    int fd;
    do {
        // Mode 0666 is further narrowed by the process umask. An existing file is truncated, and
        // an interrupted open is retried.
        fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return *path + ": " + os_text(errno);
    std::size_t done = 0;
    // write may take only part of the buffer, so the loop carries on from the bytes done until all
    // are written or a call fails.
    while (done < document.size()) {
        const ssize_t n = ::write(fd, document.data() + done, document.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved first because close may change it before the message is built.
            const int error = errno;
            ::close(fd);
            return *path + ": " + os_text(error);
        }
        // A write that takes nothing would repeat forever, so it ends the attempt.
        if (n == 0) {
            ::close(fd);
            return *path + ": failed to write whole buffer";
        }
        done += static_cast<std::size_t>(n);
    }
    // An interrupted close is not reported as a failure.
    if (::close(fd) != 0 && errno != EINTR) return *path + ": " + os_text(errno);
    // This line is printed only once the whole document is written and the file is closed.
    out << "rapor      " << *path << "\n";
    return std::nullopt;
}

}  // namespace kv::kvclash
