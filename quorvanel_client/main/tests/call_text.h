/*
 * Turns each recorded `FakeViewportChannel` call into a short line of text, keeping only the
 * method and the arguments tests check. Numbers pass through one formatter so equal values always
 * print alike, and `describeFrom` takes the calls from a given index on, letting a test compare
 * just the sequence a step produced.
 */
#pragma once

// Short texts of scripted viewport channel calls, so tests compare whole call sequences.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_viewport_channel.h"

namespace qv::testing {

using Calls = std::vector<std::string>;

inline std::string num(double value) {
    char text[32];
    // Values within 1e-12 of zero print as 0, so rounding residue and negative zero do not differ
    // from zero; `%.6g` keeps six significant digits, e.g. 3.14159265 prints as 3.14159.
    std::snprintf(text, sizeof text, "%.6g", std::abs(value) < 1e-12 ? 0.0 : value);
    return text;
}

inline const EncodableValue& argOf(const FakeViewportChannel::Call& call, const char* name) {
    // A missing argument yields one shared default value instead of a lookup failure; for
    // `setPivot` an absent x then prints like a null x.
    static const EncodableValue missing;
    auto it = call.arguments.find(EncodableValue(std::string(name)));
    return it == call.arguments.end() ? missing : it->second;
}

inline double real(const EncodableValue& value) {
    if (auto d = std::get_if<double>(&value)) return *d;
    // Integers are widened to double; any other kind becomes NaN, which prints as "nan".
    return value.IntegerValue() ? double(*value.IntegerValue()) : std::nan("");
}

template <typename List>
std::string joined(const List& values) {
    std::string text;
    for (const auto& v : values) {
        if (!text.empty()) text += ',';
        // Comma-separated, each through `num`, e.g. ids 3 and 7 give "3,7".
        text += num(double(v));
    }
    return text;
}

// A short text of a channel call: the method and the arguments that matter.
inline std::string describe(const FakeViewportChannel::Call& call) {
    const std::string& m = call.method;
    if (m == "setVisible")
        return std::string("setVisible ") + (std::get<bool>(argOf(call, "visible")) ? "on " : "off ") +
               joined(std::get<std::vector<std::int32_t>>(argOf(call, "ids")));
    if (m == "setHighlighted")
        return "highlight " + num(double(*argOf(call, "objectId").IntegerValue())) +
               (std::get<bool>(argOf(call, "on")) ? " on" : " off");
    if (m == "setPivot")
        return argOf(call, "x").IsNull()
                   ? "setPivot none"
                   : "setPivot " + num(real(argOf(call, "x"))) + " " + num(real(argOf(call, "y"))) + " " +
                         num(real(argOf(call, "z")));
    if (m == "frameSphere")
        return "frameSphere " + num(real(argOf(call, "x"))) + " " + num(real(argOf(call, "y"))) + " " +
               num(real(argOf(call, "z"))) + " r" + num(real(argOf(call, "radius")));
    if (m == "cameraOp") {
        // Only op 1 and op 2 get their own texts, from arguments `a` and `b`; any other op prints
        // just its number.
        const auto op = *argOf(call, "op").IntegerValue();
        if (op == 1) return "setView " + num(real(argOf(call, "a"))) + " " + num(real(argOf(call, "b")));
        if (op == 2) return "setParallel " + num(real(argOf(call, "a")));
        return "cameraOp " + num(double(op));
    }
    if (m == "query")
        return "query " + num(double(*argOf(call, "kind").IntegerValue())) + " " +
               joined(std::get<std::vector<double>>(argOf(call, "args")));
    if (m == "setSectionPlanes")
        return "planes " + joined(std::get<std::vector<double>>(argOf(call, "planes")));
    return m;
}

// The calls from `first` on, as texts.
inline Calls describeFrom(const FakeViewportChannel& channel, std::size_t first) {
    Calls calls;
    // A `first` at or past the number of recorded calls gives an empty list.
    for (std::size_t i = first; i < channel.calls.size(); ++i) calls.push_back(describe(channel.calls[i]));
    return calls;
}

}  // namespace qv::testing
