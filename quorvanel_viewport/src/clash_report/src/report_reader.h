#pragma once

#include <clash_report/clash.h>

#include <QStringList>
#include <string_view>
#include <vector>

namespace qv::detail {

enum class ReportKind { package, crossModels };

// What a report's text gives, before it is frozen into a ClashReport or a CrossClashReport. A package
// report fills the package members, a report between models the cross members.
struct ReadReport {
    QString modelId;
    std::vector<ClashRule> rules;

    QString firstModel;
    QString secondModel;
    double clearanceMm = 0.0;
    QStringList firstLayers;
    QStringList secondLayers;

    std::vector<Clash> clashes;
    ClashSummary summary;
};

// Reads a report of the given kind as the JSON text streams by (no document tree): each element of
// "clashes" becomes a Clash as soon as it closes. Throws ClashFormatError with the readers' messages.
ReadReport readReport(std::string_view text, ReportKind kind);

}  // namespace qv::detail
