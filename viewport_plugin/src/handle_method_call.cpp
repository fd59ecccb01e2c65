// The channel "quorvanel/viewport": every method's argument checks, the work it posts to the render
// thread and its reply.

#include <cmath>
#include <string>

#include "channel_args.h"
#include "quorvanel_viewport_plugin.h"

namespace quorvanel {
namespace {

using detail::ReadNumberArg;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

// The largest value a uint32_t holds, so any object id or id range checked against it survives the
// uint32_t conversions in removeObjects, setHighlighted and loadPackage.
constexpr double kMaxId = 4294967295.0;

// The typed list of doubles under the key, or null when absent or of another kind.
const std::vector<double>* Float64List(const EncodableValue& args, const char* key) {
    // Only the typed list of doubles matches, so a generic list or a list of ints under the key
    // also gives null.
    const EncodableValue* value = args.Find(key);
    return value ? std::get_if<std::vector<double>>(value) : nullptr;
}

}  // namespace

// The method name picks the branch. Every method but "create" first needs an existing viewport.
// Methods that only post a render-thread task reply Success at once, before the task runs.
// loadPackage, pick and query reply later, from the platform thread.
void QuorvanelViewportPlugin::HandleMethodCall(const embedding::MethodCall& call,
                                               std::unique_ptr<MethodResult> result) {
    // Anything but a map counts as an empty map: every argument absent.
    static const EncodableValue kEmpty{EncodableMap{}};
    // The empty map is static so the reference stays valid for the whole call.
    const EncodableValue& args =
        std::holds_alternative<EncodableMap>(call.arguments()) ? call.arguments() : kEmpty;
    const std::string& method = call.method_name();

    if (method == "create") {
        Create(args, std::move(result));
        return;
    }

    // Any missing step (no number, an id that does not convert to int64, no matching entry) leaves
    // entry_it at end(). This check comes before the method name is examined, so even an unknown
    // method without a valid textureId reports no_viewport rather than NotImplemented.
    auto id_arg = ReadNumberArg(args, "textureId");
    auto texture_id = id_arg ? detail::TruncateToInt64(*id_arg) : std::nullopt;
    auto entry_it = texture_id ? FindEntry(*texture_id) : entries_.end();
    if (entry_it == entries_.end()) {
        result->Error("no_viewport", "Unknown textureId");
        return;
    }
    Entry& entry = **entry_it;
    ViewportHost& host = entry.viewport->host;
    // The tasks capture this copied pointer rather than the plugin, so they reach the renderer
    // table without going through this.
    const detail::RendererApi* api = api_;

    if (method == "dispose") {
        // Moving the entry out before erasing keeps it alive for Release. From here on entry and
        // host refer to the released entry, so this branch must not touch them again.
        std::unique_ptr<Entry> taken = std::move(*entry_it);
        entries_.erase(entry_it);
        Release(std::move(taken));
        result->Success();
        return;
    }
    if (method == "resize") {
        auto width = ReadNumberArg(args, "width");
        auto height = ReadNumberArg(args, "height");
        // NaN fails both range tests and is refused. The zero test runs after truncation, so 0.5
        // passes the range but becomes 0 and is refused, while 800.7 becomes 800.
        if (!width || !height || !(*width >= 0 && *width <= 16384) || !(*height >= 0 && *height <= 16384) ||
            uint32_t(*width) == 0 || uint32_t(*height) == 0) {
            result->Error("bad_args", "width/height must be in 1..16384");
            return;
        }
        host.Resize(uint32_t(*width), uint32_t(*height));
        result->Success();
        return;
    }
    if (method == "orbit" || method == "pan") {
        auto dx = ReadNumberArg(args, "dx");
        auto dy = ReadNumberArg(args, "dy");
        if (!dx || !dy) {
            result->Error("bad_args", "dx/dy required");
            return;
        }
        // orbit and pan take the same arguments, so one posted lambda serves both. The chosen
        // function pointer is captured by value.
        auto fn = method == "orbit" ? api->orbit : api->pan;
        host.PostTask([fn, x = float(*dx), y = float(*dy)](KvRenderer* r) { fn(r, x, y); });
        result->Success();
        return;
    }
    if (method == "zoom") {
        auto factor = ReadNumberArg(args, "factor");
        if (!factor) {
            result->Error("bad_args", "factor required");
            return;
        }
        host.PostTask([api, f = float(*factor)](KvRenderer* r) { api->zoom(r, f); });
        result->Success();
        return;
    }
    if (method == "frameAll") {
        host.PostTask([api](KvRenderer* r) { api->frame_all(r); });
        result->Success();
        return;
    }
    if (method == "cameraOp") {
        auto op_arg = ReadNumberArg(args, "op");
        if (!op_arg) {
            result->Error("bad_args", "op required");
            return;
        }
        // An op outside the 32-bit range names no operation.
        const int32_t op = detail::TruncateToInt32(*op_arg).value_or(0);
        // A missing a, b or c counts as 0, so every op can be called with only the arguments it
        // uses.
        const float a = float(ReadNumberArg(args, "a").value_or(0));
        const float b = float(ReadNumberArg(args, "b").value_or(0));
        const float c = float(ReadNumberArg(args, "c").value_or(0));
        // The op is decoded on the render thread. An unknown op, including 0 from an out-of-range
        // value, does nothing, yet the caller still gets Success.
        host.PostTask([api, op, a, b, c](KvRenderer* r) {
            switch (op) {
                case 1:
                    api->set_view(r, a, b);
                    break;
                case 2:
                    // a acts as a boolean here: anything above 0.5 turns parallel projection on.
                    api->set_parallel(r, a > 0.5f ? 1 : 0);
                    break;
                case 3:
                    api->set_transition(r, a);
                    break;
                case 4:
                    api->zoom_at(r, a, b, c);
                    break;
                case 5:
                    // Objects below 1 are ignored. The style must fit int32 and is then
                    // reinterpreted as uint32, so a style of -1 arrives as 4294967295.
                    if (a >= 1.0f) {
                        auto object = detail::TruncateToUint32(a);
                        auto style = detail::TruncateToInt32(b);
                        if (object && style) api->set_highlight_style(r, *object, uint32_t(*style));
                    }
                    break;
                default:
                    break;
            }
        });
        result->Success();
        return;
    }
    if (method == "setPivot") {
        auto x = ReadNumberArg(args, "x");
        auto y = ReadNumberArg(args, "y");
        auto z = ReadNumberArg(args, "z");
        // The pivot is set only when all three coordinates are present. If any one is missing the
        // pivot is cleared, so a call with no arguments clears it.
        if (x && y && z)
            host.PostTask([api, px = float(*x), py = float(*y), pz = float(*z)](KvRenderer* r) {
                api->set_pivot(r, px, py, pz);
            });
        else
            host.PostTask([api](KvRenderer* r) { api->clear_pivot(r); });
        result->Success();
        return;
    }
    if (method == "frameSphere") {
        auto x = ReadNumberArg(args, "x");
        auto y = ReadNumberArg(args, "y");
        auto z = ReadNumberArg(args, "z");
        auto radius = ReadNumberArg(args, "radius");
        // All four values are required; there is no default radius.
        if (!x || !y || !z || !radius) {
            result->Error("bad_args", "x/y/z/radius required");
            return;
        }
        host.PostTask([api, px = float(*x), py = float(*y), pz = float(*z),
                       pr = float(*radius)](KvRenderer* r) { api->frame_sphere(r, px, py, pz, pr); });
        result->Success();
        return;
    }
    if (method == "setSectionPlanes") {
        const std::vector<double>* planes = Float64List(args, "planes");
        // Four values per plane and at most 24 values give at most 6 planes. An empty list passes
        // and sends zero planes.
        if (!planes || planes->size() % 4 != 0 || planes->size() > 24) {
            result->Error("bad_args", "planes must be a Float64List of 4 values per plane (max 6)");
            return;
        }
        // The doubles are narrowed to float on this thread. The vector is moved into the task, so
        // its data pointer stays valid while set_section_planes runs.
        std::vector<float> values(planes->begin(), planes->end());
        host.PostTask([api, values = std::move(values)](KvRenderer* r) {
            api->set_section_planes(r, values.data(), values.size() / 4);
        });
        result->Success();
        return;
    }
    if (method == "removeObjects") {
        auto first = ReadNumberArg(args, "first");
        auto count = ReadNumberArg(args, "count");
        // NaN fails every comparison, so it is refused here too.
        if (!first || !count || !(*first >= 1) || !(*count >= 0) || !(*first + *count <= kMaxId)) {
            result->Error("bad_args", "first/count required");
            return;
        }
        host.RemoveObjects(uint32_t(*first), uint32_t(*count));
        result->Success();
        return;
    }
    if (method == "setHighlighted") {
        auto object = ReadNumberArg(args, "objectId");
        auto on = ReadNumberArg(args, "on");
        // objectId must lie in 1..kMaxId. A fractional id is truncated, so 3.9 highlights object
        // 3.
        if (!object || !on || !(*object >= 1 && *object <= kMaxId)) {
            result->Error("bad_args", "objectId/on required");
            return;
        }
        // A NaN "on" is not 0, so it switches the highlight on.
        host.PostTask([api, id = uint32_t(*object), flag = *on != 0.0 ? 1 : 0](KvRenderer* r) {
            api->set_highlighted(r, id, flag);
        });
        result->Success();
        return;
    }
    if (method == "setVisible") {
        const EncodableValue* ids_value = args.Find("ids");
        const EncodableValue* visible_value = args.Find("visible");
        // The types are strict: ids must be an Int32List and visible a bool, so a visible of 1 is
        // refused.
        auto ids = ids_value ? std::get_if<std::vector<int32_t>>(ids_value) : nullptr;
        auto visible = visible_value ? std::get_if<bool>(visible_value) : nullptr;
        if (!ids || !visible) {
            result->Error("bad_args", "ids (Int32List) and visible (bool) required");
            return;
        }
        std::vector<uint32_t> kept;
        // Ids below 1 are dropped silently. If every id is dropped, SetVisible is still called
        // with an empty list.
        for (int32_t id : *ids)
            if (id >= 1) kept.push_back(uint32_t(id));
        host.SetVisible(std::move(kept), *visible);
        result->Success();
        return;
    }
    if (method == "loadPackage") {
        const EncodableValue* path = args.Find("path");
        if (!path || !std::holds_alternative<std::string>(*path)) {
            result->Error("bad_args", "path (meshes.bin) required");
            return;
        }
        auto id_base = ReadNumberArg(args, "idBase");
        // idBase is optional, and an absent idBase becomes 0 below. NaN and negative values are
        // refused before anything is started.
        if (id_base && !(*id_base >= 0 && *id_base <= kMaxId)) {
            result->Error("bad_args", "idBase out of range");
            return;
        }
        const EncodableValue* translation = args.Find("translation");
        // translation may be absent or null. Otherwise it must be exactly three doubles, and this
        // is checked before any options are built.
        if (translation && !translation->IsNull()) {
            auto values = std::get_if<std::vector<double>>(translation);
            if (!values || values->size() != 3) {
                result->Error("bad_args", "translation must be a Float64List of 3 values");
                return;
            }
        }
        LoadOptions options;
        // append is taken only when it is a bool; any other type leaves the LoadOptions default.
        if (const EncodableValue* append = args.Find("append"))
            if (auto flag = std::get_if<bool>(append)) options.append = *flag;
        options.id_base = id_base ? uint32_t(*id_base) : 0;
        if (translation && !translation->IsNull()) {
            // std::get cannot fail here, because the same value was checked to be a three-element
            // double list above.
            const auto& values = std::get<std::vector<double>>(*translation);
            // Beyond the float range a component becomes an infinity, which the loader refuses.
            for (int axis = 0; axis < 3; ++axis)
                options.translation[axis] = detail::ToFloat(values[size_t(axis)]);
        }
        // The unique result becomes shared so that the copyable callbacks can carry it to the
        // single reply on the platform thread.
        std::shared_ptr<MethodResult> shared(std::move(result));
        // The callback only hops to the platform thread, and the outcome is captured by copy so it
        // outlives the loader's call.
        host.LoadPackage(std::get<std::string>(*path), options, [this, shared](const LoadResult& outcome) {
            PostToPlatformThread([shared, outcome] {
                if (!outcome.ok) {
                    shared->Error("load_failed", outcome.message);
                    return;
                }
                EncodableMap reply;
                // The counts are widened to int64 because the reply map has no unsigned integer
                // type.
                reply[EncodableValue("objects")] = EncodableValue(int64_t(outcome.objects));
                reply[EncodableValue("triangles")] = EncodableValue(int64_t(outcome.triangles));
                reply[EncodableValue("loadMs")] = EncodableValue(outcome.load_ms);
                shared->Success(EncodableValue(std::move(reply)));
            });
        });
        return;
    }
    if (method == "pick") {
        // Pixel coordinates use their own reader rather than ReadNumberArg.
        auto x = detail::ReadPixelArg(args, "x");
        auto y = detail::ReadPixelArg(args, "y");
        if (!x || !y) {
            result->Error("bad_args", "x/y required");
            return;
        }
        std::shared_ptr<MethodResult> shared(std::move(result));
        // The picked id is replied as a 64-bit integer on the platform thread.
        host.Pick(*x, *y, [this, shared](uint32_t id) {
            PostToPlatformThread([shared, id] { shared->Success(EncodableValue(int64_t(id))); });
        });
        return;
    }
    if (method == "query") {
        // Both kind and args must be present. An empty args list passes here and is left to the
        // query to judge.
        if (!ReadNumberArg(args, "kind") || !Float64List(args, "args")) {
            result->Error("bad_args", "kind and args (Float64List) required");
            return;
        }
        // A kind outside the 32-bit range names no query: it answers null like any unknown kind.
        const int32_t kind = detail::TruncateToInt32(*ReadNumberArg(args, "kind")).value_or(0);
        std::shared_ptr<MethodResult> shared(std::move(result));
        // The argument list is handed to Query by reference. The answer arrives by value and is
        // moved into the platform-thread task.
        host.Query(kind, *Float64List(args, "args"), [this, shared](std::vector<double> values) {
            PostToPlatformThread([shared, values = std::move(values)]() mutable {
                // An empty answer, which a query gives for unfit arguments or an unknown kind,
                // becomes a null reply rather than an empty list.
                if (values.empty())
                    shared->Success();
                else
                    shared->Success(EncodableValue(std::move(values)));
            });
        });
        return;
    }
    if (method == "stats") {
        // The stats are read directly from the host on this thread; no task is posted for them.
        const FrameStats stats = host.FrameStats();
        EncodableMap reply;
        reply[EncodableValue("frames")] = EncodableValue(int64_t(stats.frames));
        reply[EncodableValue("lastFrameMs")] = EncodableValue(stats.last_frame_ms);
        reply[EncodableValue("averageFrameMs")] = EncodableValue(stats.average_frame_ms);
        reply[EncodableValue("width")] = EncodableValue(int64_t(stats.width));
        reply[EncodableValue("height")] = EncodableValue(int64_t(stats.height));
        result->Success(EncodableValue(std::move(reply)));
        return;
    }
    // This is reached only for an unknown method named together with a valid textureId.
    result->NotImplemented();
}

}  // namespace quorvanel
