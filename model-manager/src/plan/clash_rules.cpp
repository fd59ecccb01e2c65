/*
 * Builds clash rules between layer paths and turns them into rules between object groups.
 * default_rules and user_rules pair visible root layer names. rule_sides checks that each side
 * text names a layer path and gives each distinct text one index in a shared side table.
 * intern_side_sets gives each distinct non-empty set of side indices a group number. group_rules
 * expands each rule on side indices into the group pairs whose sets hold its sides, and records
 * which rule each group rule came from.
 */
#include <algorithm>
#include <set>

#include "model_manager/clash_plan.h"

namespace kv::model {

namespace {

// Names in table order; a hidden root is left out, and so is everything below it.
std::vector<std::string> visible_roots(const std::vector<ManifestLayer>& layers) {
    std::vector<std::string> roots;
    for (const ManifestLayer& l : layers) {
        // A parent index outside the table counts as none: such a layer is a root.
        const bool root = !l.parent || *l.parent >= layers.size();
        if (root && l.visible) roots.push_back(l.name);
    }
    return roots;
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

// Each unordered pair of distinct visible roots gives one rule with clearance 0: roots A, B, C
// give A–B, A–C and B–C. A single visible root gives no rules.
ClashPlan default_rules(const Header& header) {
    ClashPlan plan;
    const auto roots = visible_roots(header.layers);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        for (std::size_t j = i + 1; j < roots.size(); ++j) plan.rules.push_back({roots[i], roots[j], 0.0});
    }
    plan.contact_tolerance_mm = 1.0;
    return plan;
}

// An empty side list stands for all visible roots. A pair already present in either order is
// skipped, and a name paired with itself stays as a self rule: a = [X], b empty and roots [X, Y]
// give X–X and X–Y.
std::vector<ClashRule> user_rules(const std::vector<std::string>& a_values, const std::vector<std::string>& b_values,
                                  const std::vector<ManifestLayer>& layers) {
    const auto roots = visible_roots(layers);
    const auto& as = a_values.empty() ? roots : a_values;
    const auto& bs = b_values.empty() ? roots : b_values;
    std::vector<ClashRule> rules;
    for (const std::string& a : as) {
        for (const std::string& b : bs) {
            const bool known = std::any_of(rules.begin(), rules.end(), [&](const ClashRule& r) {
                return (r.a == a && r.b == b) || (r.a == b && r.b == a);
            });
            if (!known) rules.push_back({a, b, 0.0});
        }
    }
    return rules;
}

// Equal side texts share one index; side a of a rule is checked before side b, and an unknown text
// throws with the rule's index.
RuleSides rule_sides(const std::vector<ClashRule>& rules, const LayerPaths& paths) {
    RuleSides out;
    const auto side_index = [&](std::size_t rule, const std::string& text) {
        // A text already among the sides was found to be a path when it was added.
        const auto it = std::find(out.sides.begin(), out.sides.end(), text);
        if (it != out.sides.end()) return static_cast<std::uint32_t>(it - out.sides.begin());
        if (!paths.contains(text)) throw clash::EngineError::unknown_layer(rule, text);
        out.sides.push_back(text);
        return static_cast<std::uint32_t>(out.sides.size() - 1);
    };
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const std::uint32_t a = side_index(r, rules[r].a);
        const std::uint32_t b = side_index(r, rules[r].b);
        out.rules.emplace_back(a, b);
    }
    return out;
}

// An empty set gives no group. Equal sets (same indices in the same order) share one table entry,
// and new sets are appended after any entries already in group_table.
std::vector<std::optional<std::uint32_t>> intern_side_sets(const std::vector<std::vector<std::uint32_t>>& side_sets,
                                                           std::vector<std::vector<std::uint32_t>>& group_table) {
    std::vector<std::optional<std::uint32_t>> groups;
    groups.reserve(side_sets.size());
    for (const auto& set : side_sets) {
        if (set.empty()) {
            groups.emplace_back();
            continue;
        }
        const auto it = std::find(group_table.begin(), group_table.end(), set);
        if (it != group_table.end()) {
            groups.emplace_back(static_cast<std::uint32_t>(it - group_table.begin()));
        } else {
            group_table.push_back(set);
            groups.emplace_back(static_cast<std::uint32_t>(group_table.size() - 1));
        }
    }
    return groups;
}

GroupRules group_rules(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rule_side_pairs,
                       const std::vector<std::vector<std::uint32_t>>& group_table,
                       const std::vector<double>& clearances_mm) {
    GroupRules out;
    for (std::size_t r = 0; r < rule_side_pairs.size(); ++r) {
        const auto [a, b] = rule_side_pairs[r];
        std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (std::uint32_t g1 = 0; g1 < group_table.size(); ++g1) {
            if (!contains(group_table[g1], a)) continue;
            for (std::uint32_t g2 = 0; g2 < group_table.size(); ++g2) {
                if (!contains(group_table[g2], b)) continue;
                // Two objects that both lie on both sides of a rule are not tested against each other.
                if (a != b && contains(group_table[g1], b) && contains(group_table[g2], a)) continue;
                pairs.emplace(std::min(g1, g2), std::max(g1, g2));
            }
        }
        for (const auto& [lo, hi] : pairs) {
            out.rules.push_back(clash::GroupRule{clearances_mm.at(r), lo, hi});
            // rule_table runs parallel to rules and gives the index of the source rule for each
            // group rule.
            out.rule_table.push_back(r);
        }
    }
    return out;
}

}  // namespace kv::model
