// Opening the notes of a busy model: a cache of 10,000 notes (each with a comment and two history
// events) and 1,000 unsent operations. Prints the time to load and rebuild the book (goal: under
// 100 ms, so opening a model is not held up) and the time of one change (rebuild and cache write).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "notes/note_book.h"

using nlohmann::ordered_json;

namespace {

// Zero-pads to 32 lowercase hex digits, and the buffer holds 32 characters plus the terminator.
// For example, 255 gives thirty zeros followed by "ff". Callers offset i into separate ranges so
// ids stay distinct. With the defaults, notes use 0–9999, created ops use 10000–10999, note
// comments use 1000000–1009999 and op comments use 2000000–2000999.
std::string idOf(int i) {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", i);
    return text;
}

ordered_json makeCache(int notes, int ops) {
    ordered_json list = ordered_json::array();
    for (int i = 0; i < notes; ++i) {
        qv::Note note;
        note.id = idOf(i);
        // i % 2000 spreads the notes over 2000 objects, five notes each with the default 10,000
        // notes.
        note.object = "5f0c4a4e-8c2b-4c1e-9a7e-" + std::to_string(100000000000 + i % 2000);
        note.kind = qv::kNoteKinds[i % 4];
        note.text = "Braket " + std::to_string(i) + " boru ile çakışıyor, 50 mm kaydırılacak";
        // Every third note, where i % 3 is 0, gets the other author.
        note.author = i % 3 ? "mehmet" : "ayse";
        note.authorName = i % 3 ? "Mehmet Şahin" : "Ayşe Kaya";
        note.created = 1741154820 + i;
        note.updated = note.created + 60;
        note.rev = i + 1;
        note.comments = {{idOf(i + 1000000), "ayse", "Ayşe Kaya", "Baktım, tamam", note.created + 30}};
        note.history = {{note.author, note.authorName, note.created, "created", ""},
                        {"ayse", "Ayşe Kaya", note.created + 60, "status", "done"}};
        list.push_back(note.toJson());
    }
    ordered_json outbox = ordered_json::array();
    for (int i = 0; i < ops; ++i) {
        // With the default 10,000 notes, i * 7 stays below 7000 for i under 1000, so edits and
        // comments land on distinct notes seven apart.
        const std::string target = idOf(i * 7 % notes);
        // The ops cycle through create, edit and comment. Creates fall on i % 3 == 0, which gives
        // (ops + 2) / 3 of them: 334 for 1000 ops.
        switch (i % 3) {
            case 0:
                outbox.push_back({{"op", "create"},
                                  {"id", idOf(notes + i)},
                                  {"object", ""},
                                  {"kind", "task"},
                                  {"priority", 1},
                                  {"visibility", "firm"},
                                  {"assignee", ""},
                                  {"text", "Yeni not " + std::to_string(i)},
                                  {"time", 1741200000 + i}});
                break;
            case 1:
                outbox.push_back(
                    {{"op", "edit"}, {"id", target}, {"text", "Düzeltildi"}, {"time", 1741200000 + i}});
                break;
            default:
                outbox.push_back({{"op", "comment"},
                                  {"id", target},
                                  {"comment_id", idOf(2000000 + i)},
                                  {"text", "Yanıt"},
                                  {"time", 1741200000 + i}});
        }
    }
    return ordered_json{
        {"format", 2},
        {"model", "bench-model"},
        {"owner", "lic/ayse"},
        {"level", "write"},
        {"since", notes},
        {"seen", notes},
        {"synced", true},
        {"notes", list},
        {"outbox", outbox},
        {"people", ordered_json::array({{{"username", "mehmet"}, {"name", "Mehmet Şahin"}}})}};
}

// Takes a copy so the sort leaves the caller's list in run order. With 7 rounds, index 7 / 2 = 3
// is the true middle.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Optional arguments: the number of notes, then the number of operations.
    const int notes = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int ops = argc > 2 ? std::stoi(argv[2]) : 1000;
    QTemporaryDir temp;
    const std::filesystem::path folder = temp.path().toStdString();
    const std::string text = makeCache(notes, ops).dump();
    // Binary mode writes the JSON bytes unchanged. The temporary folder and this file are removed
    // when temp is destroyed.
    std::ofstream(folder / "notes-cache.json", std::ios::binary) << text;
    std::printf("cache: %d notes, %d operations, %.1f MB\n", notes, ops, text.size() / 1e6);

    // A sender that never answers: the book stays as loaded.
    const qv::NoteBook::SyncSender sender = [](std::string, std::int64_t,
                                               ordered_json) -> QCoro::Task<ordered_json> {
        throw std::runtime_error("not sent in the benchmark");
        // The co_return makes the lambda a coroutine, so the throw ends up in the returned task
        // rather than escaping the call.
        co_return ordered_json::object();
    };
    std::vector<double> loads;
    std::vector<double> changes;
    // Seven rounds, reported by median, so one slow round does not set the figure.
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer clock;
        clock.start();
        qv::NoteBook book(folder, qv::NoteLevel::write, "ayse", "bench-model", "Ayşe Kaya", "lic/ayse",
                          sender);
        // Nanoseconds divided by 1e6 give milliseconds.
        loads.push_back(clock.nsecsElapsed() / 1e6);
        // A check that the cache really loaded. Each create op adds a note, so the defaults expect
        // 10,000 + 334 = 10,334 notes and 1000 operations. Any other count ends the run with
        // status 1.
        if (book.notes().size() != static_cast<std::size_t>(notes + (ops + 2) / 3) ||
            book.outbox().size() != static_cast<std::size_t>(ops)) {
            std::fprintf(stderr, "the book did not load the cache (%zu notes, %zu operations)\n",
                         book.notes().size(), book.outbox().size());
            return 1;
        }
        book.dispose();  // no sync after the change below
        clock.restart();
        book.comment(book.notes().front(), "Bir yanıt daha");
        changes.push_back(clock.nsecsElapsed() / 1e6);
        // The timed change rewrote the cache, so the original text is written back so that every
        // round loads the same content.
        std::ofstream(folder / "notes-cache.json", std::ios::binary) << text;
    }
    std::printf("load and rebuild: median %.1f ms (goal under 100 ms)\n", median(loads));
    std::printf("one change (rebuild and cache write): median %.1f ms\n", median(changes));
    return 0;
}
