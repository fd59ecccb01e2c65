// The notes panel's list on a book of 5,000 notes: prints the time the open panel takes to rebuild
// after a change of the book (goal: under 50 ms, so a sync never stalls the screen), for the whole
// list, with a search text, and with the part scope, each the median of 15 changes.
#include <notes/note_book.h>
#include <notes_panel/notes_panel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianChange(qv::NoteBook& book, int rounds) {
    std::vector<double> times;
    const std::string id = book.notes()[book.notes().size() / 2].id;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each change notifies the panel, which rebuilds at once.
        book.comment(*book.byId(id), "Yanıt " + std::to_string(i));
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kNotes = 5000;
    // No folder: nothing is written, so the figure is the panel's own work plus the book's rebuild.
    qv::NoteBook book(std::nullopt, qv::NoteLevel::lead, "", "model-bench", "Ben", "", {});
    for (int i = 0; i < kNotes; ++i) {
        const std::string object = "5f0c4a4e-8c2b-4c1e-9a7e-" + std::to_string(100000000000 + i % 400);
        const std::string id =
            book.create(object, qv::kNoteKinds[i % 4], i % 3, qv::NoteVisibility::firm, "",
                        "Braket " + std::to_string(i) + " boru ile çakışıyor, 50 mm kaydırılacak");
        if (i % 5 == 0) book.setStatus(*book.byId(id), qv::NoteStatus::approved);
    }
    QWidget window;
    window.resize(1280, 900);
    window.show();
    const auto label = [](const std::string& object) -> std::optional<QString> {
        return QStringLiteral("Parça ") + QString::fromStdString(object.substr(object.size() - 4));
    };

    {
        // The book alone, for comparison.
        std::vector<double> times;
        const std::string id = book.notes()[kNotes / 2].id;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer timer;
            timer.start();
            book.comment(*book.byId(id), "x");
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("book change without a panel, %d notes: %.2f ms\n", kNotes, times[7]);
    }

    qv::NotesPanel panel(book, std::nullopt, std::nullopt, label, &window);
    panel.show();
    QCoreApplication::processEvents();
    std::printf("panel rebuild after a change, whole list of %d notes: %.2f ms (goal < 50 ms)\n", kNotes,
                medianChange(book, 15));
    panel.setSearch(QStringLiteral("BORU"));
    std::printf("panel rebuild after a change, searching \"BORU\": %.2f ms (goal < 50 ms)\n",
                medianChange(book, 15));
    panel.setSearch(QString());
    qv::NotesPanel scoped(book, book.notes()[10].object, std::nullopt, label, &window);
    panel.hide();
    scoped.show();
    QCoreApplication::processEvents();
    std::printf("both panels rebuild after a change (one scoped to a part): %.2f ms\n",
                medianChange(book, 15));
    return 0;
}
