/*
 * Gives EncodableValue a strict ordering. Values are first ordered by which variant alternative
 * they hold and then by content, with lists and maps compared element by element through the same
 * ordering.
 */
#include <embedding/encodable_value.h>

#include <algorithm>

namespace embedding {
namespace {

struct ContentLess {
    // Two null values are equal, so neither is less than the other.
    bool operator()(std::monostate, std::monostate) const { return false; }
    template <typename T>
    bool operator()(const T& a, const T& b) const {
        return a < b;
    }
    bool operator()(const EncodableList& a, const EncodableList& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), EncodableValueLess());
    }
    bool operator()(const EncodableMap& a, const EncodableMap& b) const {
        const EncodableValueLess less;
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&less](const auto& x, const auto& y) {
                                                // Map entries compare by key first; the values are
                                                // compared only when neither key is less than the
                                                // other.
                                                if (less(x.first, y.first)) return true;
                                                if (less(y.first, x.first)) return false;
                                                return less(x.second, y.second);
                                            });
    }
};

}  // namespace

bool EncodableValueLess::operator()(const EncodableValue& a, const EncodableValue& b) const {
    // Values of different alternatives order by their index alone: any value of alternative 1
    // sorts before any value of alternative 2, whatever their contents.
    if (a.index() != b.index()) return a.index() < b.index();
    return std::visit(
        [&b](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            return ContentLess()(x, std::get<T>(b.AsVariant()));
        },
        a.AsVariant());
}

}  // namespace embedding
