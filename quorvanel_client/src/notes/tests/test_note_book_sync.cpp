// Shared notes books against the company test server: the sync request, batches, refusals, paging,
// level changes, the run bound and what a dispose stops.
#include <QTimer>

#include "note_book_fixture.h"

namespace qv::test {
namespace {

// Drives shared note books through sync runs against the fixture's scripted server and checks what
// reaches the server, what comes back into each book and what lands in the cache file. Tests build
// books with sharedBook and set the fixture's offline flag so changes wait in the outbox instead
// of going out. They then finish a run with syncNow, runTask or waitIdle before reading the
// recorded bodies from syncRequests. ScriptedReply entries given to server.script delay, re-sign,
// refuse or rewrite later replies on the sync path, and notesService holds the server's notes,
// revisions, page size and per-user levels. The beforeSend hook lets a test act while a request is
// in flight.
class NoteBookSync : public NoteBookServer {};

// Turns each recorded request body into the length of its ops array, so a run that sends an outbox
// of 95 in three batches reads as {40, 40, 15}.
std::vector<std::size_t> batchSizes(const std::vector<ordered_json>& requests) {
    std::vector<std::size_t> sizes;
    for (const ordered_json& r : requests) sizes.push_back(r["ops"].size());
    return sizes;
}

TEST_F(NoteBookSync, SyncRequestCarriesTheSessionFieldsModelSinceAndOps) {
    Session session = signIn("ayse");
    const ordered_json ops =
        ordered_json::array({{{"op", "create"}, {"id", "n1"}, {"object", ""}, {"text", "x"}}});
    // Calls the client directly with since 0 and one create op, without any NoteBook in between,
    // so the body checked is exactly what syncNotes builds from its arguments.
    auto syncing = session.client->syncNotes(session.token, kModel, ops, 0);
    const ordered_json reply = runTask(std::move(syncing));
    ASSERT_EQ(syncRequests().size(), 1u);
    const ordered_json body = syncRequests()[0];
    // ordered_json keeps members in insertion order, so collecting the keys this way also pins the
    // order in which the request fields are written, not just their presence.
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"license", "user", "device_id", "session", "model_id", "since",
                                              "ops", "nonce"}));
    EXPECT_EQ(body["license"], "lic-demo");
    EXPECT_EQ(body["user"], "ayse");
    EXPECT_EQ(body["model_id"], kModel);
    EXPECT_EQ(body["since"], 0);
    EXPECT_EQ(body["ops"], ops);
    // The reply holds one result per sent op, the model's new revision (1 after a single create on
    // an empty model) and the signed-in user's level as text.
    EXPECT_EQ(reply["results"], ordered_json::array({{{"ok", true}}}));
    EXPECT_EQ(reply["rev"], 1);
    EXPECT_EQ(reply["level"], "write");
}

TEST_F(NoteBookSync, ANewSharedBookFetchesEverythingAndCountsItAsSeen) {
    auto mehmet = sharedBook("mehmet", otherFolder);
    // While offline both creates stay in the other writer's outbox, and the sync that follows
    // sends them together; only the firm note may reach other users.
    offline = true;
    mehmet->create(kObject, NoteKind::issue, 1, NoteVisibility::firm, "", "Braket");
    mehmet->create("", NoteKind::info, 0, NoteVisibility::private_, "", "Kendime");
    offline = false;
    syncNow(*mehmet);
    EXPECT_TRUE(mehmet->outbox().empty());

    auto ayse = sharedBook("ayse");
    // No cache file exists yet, so the new book has nothing stored to start from and its first run
    // must ask from revision 0.
    EXPECT_FALSE(fs::exists(cachePath()));
    const std::size_t before = syncRequests().size();
    int changes = 0;
    QObject::connect(ayse.get(), &NoteBook::changed, [&] { ++changes; });
    // start begins a run at once, which syncing() shows before the test waits for it to end.
    ayse->start();
    EXPECT_TRUE(ayse->syncing());
    waitIdle(*ayse);
    const std::vector<ordered_json> requests = syncRequests();
    ASSERT_EQ(requests.size(), before + 1);
    // A first load sends since 0 with an empty ops array and gets the whole visible model back in
    // that single request.
    EXPECT_EQ(requests.back()["since"], 0);
    EXPECT_EQ(requests.back()["ops"], ordered_json::array());
    ASSERT_EQ(ayse->notes().size(), 1u);  // the private note stays with its writer
    EXPECT_EQ(ayse->notes()[0].text, "Braket");
    EXPECT_EQ(ayse->notes()[0].authorName, "mehmet");
    // since follows the server's revision and seen is set equal to it, so everything fetched on a
    // first load counts as already seen.
    EXPECT_EQ(ayse->since(), notesService.revision(kModel));
    EXPECT_EQ(ayse->seen(), ayse->since());
    EXPECT_EQ(ayse->unseen(), 0);
    EXPECT_TRUE(ayse->synced());
    EXPECT_FALSE(ayse->error());
    EXPECT_FALSE(ayse->syncing());
    EXPECT_GE(changes, 2);  // syncing, then done
    // A user without a display name keeps an empty name in people, and nameOf then falls back to
    // the user id.
    EXPECT_EQ(ayse->people(), (std::vector<NoteBook::Person>{
                                  {"ayse", "Ayşe Kaya"}, {"mehmet", ""}, {"lale", "Lale Yıldız"}}));
    EXPECT_EQ(ayse->nameOf("mehmet"), "mehmet");
    EXPECT_TRUE(ayse->timerActive());
    const auto cache = readJson(cachePath());
    ASSERT_TRUE(cache);
    // The cache records its owner as the license and user pair, together with the synced flag.
    EXPECT_EQ((*cache)["owner"], "lic-demo/ayse");
    EXPECT_EQ((*cache)["synced"], true);

    // A later change by someone else is new to her until she looks.
    mehmet->comment(*mehmet->byId(ayse->notes()[0].id), "Ölçü eklendi");
    // The other writer's sync raises the server revision past the first user's seen mark, so after
    // her next sync that note counts as unseen until markSeen lifts seen to since and writes it to
    // the cache.
    runTask(mehmet->sync());
    syncNow(*ayse);
    EXPECT_EQ(ayse->unseen(), 1);
    EXPECT_TRUE(ayse->isNew(ayse->notes()[0]));
    ayse->markSeen();
    EXPECT_EQ(ayse->unseen(), 0);
    EXPECT_EQ((*readJson(cachePath()))["seen"], ayse->since());
}

TEST_F(NoteBookSync, ANoteWrittenOfflineShowsAtOnceAndIsReplacedOnceSent) {
    auto ayse = sharedBook("ayse");
    // No trusted answer: the reply is signed by a key the app does not know.
    ScriptedReply untrusted;
    untrusted.signing = ScriptedReply::Signing::ForeignKey;
    // The scripted reply applies to the sync path, so the run that create starts gets the
    // foreign-signed answer while the note itself stays local.
    server.script("/v1/notes/sync", untrusted);
    const std::string id =
        ayse->create(kObject, NoteKind::question, 2, NoteVisibility::leads, "mehmet", " Neden? ");
    ASSERT_EQ(ayse->notes().size(), 1u);
    EXPECT_EQ(ayse->notes()[0].rev, 0);
    EXPECT_EQ(ayse->notes()[0].text, "Neden?");
    EXPECT_TRUE(ayse->isPending(id));
    EXPECT_TRUE(ayse->syncing());
    waitIdle(*ayse);
    // A reply that fails the signature check is reported with the same message as no connection at
    // all, and the note stays in the outbox.
    EXPECT_EQ(ayse->error(), std::optional<std::string>(NoteBook::kUnreachableMessage));
    EXPECT_TRUE(ayse->isPending(id));
    // The outbox is written to the cache with synced false, so pending notes are kept on disk
    // while no run has succeeded.
    const auto cacheWhileOffline = readJson(cachePath());
    ASSERT_TRUE(cacheWhileOffline);
    ASSERT_EQ((*cacheWhileOffline)["outbox"].size(), 1u);
    EXPECT_EQ((*cacheWhileOffline)["outbox"][0]["id"], id);
    EXPECT_EQ((*cacheWhileOffline)["synced"], false);

    // Still offline (now through the sender) for a second note.
    offline = true;
    const std::string second = ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "İkinci");
    EXPECT_EQ(ayse->error(), std::optional<std::string>(NoteBook::kUnreachableMessage));
    EXPECT_TRUE(ayse->isPending(second));
    EXPECT_EQ((*readJson(cachePath()))["outbox"].back()["id"], second);
    // Each queued op is stored with the fixture clock's time at the moment it was queued.
    EXPECT_EQ((*readJson(cachePath()))["outbox"].back()["time"], clockValue);

    offline = false;
    // Back online, one run sends both queued creates, and each local copy is replaced by the
    // server's note with a positive rev and the author's display name filled in.
    syncNow(*ayse);
    EXPECT_FALSE(ayse->error());
    EXPECT_TRUE(ayse->outbox().empty());
    EXPECT_FALSE(ayse->isPending(id));
    EXPECT_FALSE(ayse->isPending(second));
    const Note sent = *ayse->byId(id);
    EXPECT_GT(sent.rev, 0);
    EXPECT_EQ(sent.author, "ayse");
    EXPECT_EQ(sent.authorName, "Ayşe Kaya");
    EXPECT_EQ(sent.kind, NoteKind::question);
    EXPECT_EQ(sent.visibility, NoteVisibility::leads);
    EXPECT_EQ(sent.assignee, "mehmet");
    EXPECT_EQ(notesService.notes(kModel).size(), 2u);
    EXPECT_EQ(ayse->notes().size(), 2u);
    EXPECT_FALSE(ayse->isNew(sent));  // her own
}

TEST_F(NoteBookSync, ALongOutboxGoesInBatchesOfFortyInOneRun) {
    auto ayse = sharedBook("ayse");
    offline = true;
    // The 95 creates made while offline fill the outbox without causing a single request.
    for (int i = 0; i < 95; ++i)
        ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "not " + std::to_string(i));
    EXPECT_EQ(ayse->outbox().size(), 95u);
    offline = false;
    syncNow(*ayse);
    // One run sends the outbox in order as batches of at most 40: 40, 40 and then the remaining 15
    // ops.
    EXPECT_EQ(batchSizes(syncRequests()), (std::vector<std::size_t>{40, 40, 15}));
    // The time that each queued op carries in the cache is removed before the op is sent.
    for (const ordered_json& request : syncRequests())
        for (const ordered_json& op : request["ops"]) EXPECT_FALSE(op.contains("time"));
    EXPECT_EQ(ayse->notes().size(), 95u);
    EXPECT_EQ(notesService.notes(kModel).size(), 95u);
    EXPECT_TRUE(ayse->outbox().empty());
}

TEST_F(NoteBookSync, RefusedOperationsLeaveTheOutboxAndTheirMessagesAreKept) {
    auto ayse = sharedBook("ayse");
    offline = true;
    ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "birinci");
    const std::string refused = ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "ikinci");
    offline = false;
    // The server is told to refuse one op of the next batch without a message, per the trailing
    // comment.
    notesService.refuseNextOp(std::nullopt, 1);  // the second one, without a message
    syncNow(*ayse);
    // A refusal without a message is recorded with the book's kRefusedMessage, and the refused
    // create leaves both the outbox and the book.
    EXPECT_EQ(ayse->rejected(), (std::vector<std::string>{NoteBook::kRefusedMessage}));
    EXPECT_TRUE(ayse->outbox().empty());
    ASSERT_EQ(ayse->notes().size(), 1u);
    EXPECT_EQ(ayse->notes()[0].text, "birinci");
    EXPECT_FALSE(ayse->byId(refused));
    const std::string hersId = ayse->notes()[0].id;

    // The server's own rule: a writer may not edit somebody else's note.
    auto mehmet = sharedBook("mehmet", otherFolder);
    syncNow(*mehmet);
    const Note hers = *mehmet->byId(hersId);
    // canEdit already answers no on this side, yet edit still queues the op, so it is the server's
    // refusal that undoes it locally.
    EXPECT_FALSE(mehmet->canEdit(hers));
    mehmet->edit(hers, NoteKind::task, 2, "değişti", NoteVisibility::firm);
    syncNow(*mehmet);
    EXPECT_EQ(mehmet->rejected(),
              (std::vector<std::string>{"Bu notu yalnızca yazan kişi ya da yetkili değiştirebilir."}));
    EXPECT_EQ(mehmet->byId(hersId)->text, "birinci");  // its effect is gone with it
    // clearRejected empties the list of refusal messages that the two syncs above filled.
    mehmet->clearRejected();
    EXPECT_TRUE(mehmet->rejected().empty());
}

TEST_F(NoteBookSync, TheServerRefusesChangesTheLevelDoesNotAllow) {
    auto lale = sharedBook("lale", otherFolder);
    // The lead creates three tasks and moves two of them to done and approved, giving the writer
    // one note in each status to try.
    const std::string open = lale->create("", NoteKind::task, 0, NoteVisibility::firm, "", "Açık iş");
    const std::string done = lale->create("", NoteKind::task, 0, NoteVisibility::firm, "", "Biten iş");
    const std::string approved = lale->create("", NoteKind::task, 0, NoteVisibility::firm, "", "Onaylı iş");
    syncNow(*lale);
    lale->setStatus(*lale->byId(done), NoteStatus::done);
    lale->setStatus(*lale->byId(approved), NoteStatus::approved);
    syncNow(*lale);

    auto ayse = sharedBook("ayse");
    syncNow(*ayse);
    ASSERT_EQ(ayse->notes().size(), 3u);
    const Note openNote = *ayse->byId(open);
    const Note doneNote = *ayse->byId(done);
    const Note approvedNote = *ayse->byId(approved);
    // All seven changes are queued offline against the writer's copies and go out in one batch;
    // five break level rules, while marking done and commenting are allowed.
    offline = true;
    ayse->setStatus(openNote, NoteStatus::approved);
    ayse->setStatus(doneNote, NoteStatus::open);
    ayse->assign(openNote, "ayse");
    ayse->remove(approvedNote);
    ayse->edit(approvedNote, NoteKind::info, 0, "x", NoteVisibility::firm);
    ayse->setStatus(openNote, NoteStatus::done);  // marking done is every writer's right
    ayse->comment(openNote, "Bitti");
    offline = false;
    syncNow(*ayse);
    // The messages come in op order, one for each refused op, taken word for word from the server.
    EXPECT_EQ(ayse->rejected(), (std::vector<std::string>{
                                    "Notu yalnızca yetkili onaylayabilir ya da onayını kaldırabilir.",
                                    "Notu yalnızca yazan kişi ya da yetkili yeniden açabilir.",
                                    "Atamayı yalnızca notu yazan ya da yetkili yapabilir.",
                                    "Onaylanmış notu yalnızca yetkili silebilir.",
                                    "Onaylanmış notu yalnızca yetkili değiştirebilir.",
                                }));
    // Refused changes leave no trace; the allowed ones are the server's now.
    EXPECT_EQ(ayse->byId(open)->status, NoteStatus::done);
    EXPECT_EQ(ayse->byId(open)->comments.size(), 1u);
    EXPECT_EQ(ayse->byId(approved)->status, NoteStatus::approved);
    EXPECT_EQ(ayse->byId(done)->status, NoteStatus::done);
    EXPECT_EQ(ayse->byId(open)->assignee, "");

    // A reader writes nothing.
    notesService.setLevel("DEMO", "ayse", "read");
    syncNow(*ayse);
    offline = true;
    ayse->comment(*ayse->byId(open), "Okuyucu");
    offline = false;
    ayse->clearRejected();
    syncNow(*ayse);
    EXPECT_EQ(ayse->rejected(), (std::vector<std::string>{"Not yazma yetkiniz yok."}));
}

TEST_F(NoteBookSync, RequestsDuringAPassMakeOneExtraPass) {
    auto ayse = sharedBook("ayse");
    syncNow(*ayse);
    const std::size_t before = syncRequests().size();
    int sends = 0;
    std::string during;
    // The hook runs before every send but acts only on the first one, so it cannot set off more
    // requests of its own.
    beforeSend = [&] {
        if (++sends != 1) return;
        // Three requests and a change while the first request is on its way.
        ayse->sync();
        ayse->sync();
        during = ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "arada");
        ayse->sync();
    };
    // The three sync calls made during the first pass fold into one extra pass, giving two
    // requests: the first with no ops, the second carrying only the note created in between.
    syncNow(*ayse);
    beforeSend = nullptr;
    const std::vector<ordered_json> requests = syncRequests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before]["ops"].size(), 0u);
    EXPECT_EQ(requests[before + 1]["ops"].size(), 1u);
    EXPECT_EQ(requests[before + 1]["ops"][0]["id"], during);
    EXPECT_TRUE(ayse->outbox().empty());
    EXPECT_GT(ayse->byId(during)->rev, 0);
}

TEST_F(NoteBookSync, ALevelChangeReloadsEverythingFromRevisionZero) {
    auto lale = sharedBook("lale", otherFolder);
    // One note visible to leads only and one visible to the whole firm; as a writer the first user
    // is shown only the firm one.
    lale->create("", NoteKind::info, 0, NoteVisibility::leads, "", "Yalnız yetkililere");
    lale->create("", NoteKind::info, 0, NoteVisibility::firm, "", "Herkese");
    syncNow(*lale);

    auto ayse = sharedBook("ayse");
    syncNow(*ayse);
    EXPECT_EQ(ayse->notes().size(), 1u);
    EXPECT_EQ(ayse->level(), NoteLevel::write);
    const std::size_t before = syncRequests().size();

    // When a reply brings a level other than the book's, the book fetches again from since 0 in
    // the same run, so there are two requests: one from the old revision, then one from zero.
    notesService.setLevel("DEMO", "ayse", "lead");
    syncNow(*ayse);
    const std::vector<ordered_json> requests = syncRequests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_GT(requests[before]["since"].get<std::int64_t>(), 0);
    EXPECT_EQ(requests[before + 1]["since"], 0);
    EXPECT_EQ(ayse->level(), NoteLevel::lead);
    EXPECT_EQ(ayse->notes().size(), 2u);
    // The new level is also written to the cache.
    EXPECT_EQ((*readJson(cachePath()))["level"], "lead");

    // Down to none: nothing is seen any more, and writing is refused.
    notesService.setLevel("DEMO", "ayse", "none");
    syncNow(*ayse);
    EXPECT_EQ(ayse->level(), NoteLevel::none);
    EXPECT_FALSE(ayse->canWrite());
    EXPECT_TRUE(ayse->notes().empty());
}

TEST_F(NoteBookSync, AnEditOfANoteDeletedOnTheServerChangesNothingLocally) {
    auto ayse = sharedBook("ayse");
    const std::string id = ayse->create(kObject, NoteKind::info, 0, NoteVisibility::firm, "", "silinecek");
    syncNow(*ayse);
    const Note note = *ayse->byId(id);
    // Removing the note on the server stands for a deletion the book has not yet heard of.
    ASSERT_TRUE(notesService.dropNote(kModel, id));
    offline = true;
    // The edit shows locally at once, before any reply.
    ayse->edit(note, NoteKind::task, 1, "düzeltildi", NoteVisibility::firm);
    EXPECT_EQ(ayse->byId(id)->text, "düzeltildi");
    offline = false;
    syncNow(*ayse);
    const ordered_json lastOps = syncRequests().back()["ops"];
    ASSERT_EQ(lastOps.size(), 1u);
    EXPECT_EQ(lastOps[0]["op"], "edit");
    // The server answers the edit as not found, and the book drops the note instead of keeping the
    // local change.
    EXPECT_FALSE(ayse->byId(id));
    EXPECT_TRUE(ayse->notes().empty());
    EXPECT_EQ(ayse->rejected(), (std::vector<std::string>{"Not bulunamadı (silinmiş olabilir)."}));
}

TEST_F(NoteBookSync, ABatchResentAfterItsReplyWasLostChangesNothingTwice) {
    auto ayse = sharedBook("ayse");
    const std::string kept = ayse->create(kObject, NoteKind::info, 0, NoteVisibility::firm, "", "ilk");
    const std::string dropped = ayse->create(kObject, NoteKind::info, 0, NoteVisibility::firm, "", "sil");
    syncNow(*ayse);
    // Four ops of different kinds wait offline: an edit, an assign and a status change on one note
    // and the removal of the other.
    offline = true;
    ayse->edit(*ayse->byId(kept), NoteKind::task, 1, "düzeltildi", NoteVisibility::firm);
    ayse->assign(*ayse->byId(kept), "mehmet");
    ayse->setStatus(*ayse->byId(kept), NoteStatus::done);
    ayse->remove(*ayse->byId(dropped));
    ASSERT_EQ(ayse->outbox().size(), 4u);
    offline = false;

    // The server carries the batch out, but its reply comes after the client stopped waiting.
    ScriptedReply late;
    late.delayBeforeHeaders = 4000ms;
    server.script("/v1/notes/sync", late);
    syncNow(*ayse);
    // The run fails, so all four ops stay in the outbox while the server has already applied them;
    // the applied note and revision are kept for the comparison below.
    ASSERT_EQ(ayse->outbox().size(), 4u);
    ASSERT_FALSE(notesService.notes(kModel).contains(dropped));
    const ordered_json applied = notesService.notes(kModel)[kept];
    const std::int64_t revision = notesService.revision(kModel);

    // The same four operations again: each is answered ok and none is applied a second time.
    syncNow(*ayse);
    const ordered_json resent = syncRequests().back()["ops"];
    ASSERT_EQ(resent.size(), 4u);
    EXPECT_TRUE(ayse->outbox().empty());
    EXPECT_TRUE(ayse->rejected().empty());
    EXPECT_FALSE(ayse->error());
    // The revision does not move and the history still has exactly one event per change, so the
    // resent ops were answered without being applied again.
    EXPECT_EQ(notesService.revision(kModel), revision);
    EXPECT_EQ(notesService.notes(kModel)[kept], applied);
    std::vector<std::string> events;
    for (const ordered_json& e : applied["history"]) events.push_back(e["what"].get<std::string>());
    EXPECT_EQ(events, (std::vector<std::string>{"created", "edited", "assigned", "status"}));
    EXPECT_EQ(ayse->byId(kept)->assignee, "mehmet");
    EXPECT_EQ(ayse->byId(kept)->text, "düzeltildi");
    EXPECT_FALSE(ayse->byId(dropped));
}

TEST_F(NoteBookSync, ABlankEditSendsNothing) {
    auto ayse = sharedBook("ayse");
    const std::string id = ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "Aynı");
    syncNow(*ayse);
    const std::size_t before = syncRequests().size();
    const Note note = *ayse->byId(id);
    // The new text differs only by surrounding spaces; once trimmed it matches the stored text and
    // no other field changes, so no op is queued and no request is made.
    ayse->edit(note, note.kind, note.priority, "  Aynı  ", note.visibility);
    EXPECT_TRUE(ayse->outbox().empty());
    EXPECT_EQ(syncRequests().size(), before);
}

TEST_F(NoteBookSync, PagedChangesAreFetchedInOneRun) {
    auto lale = sharedBook("lale", otherFolder);
    offline = true;
    for (int i = 0; i < 7; ++i)
        lale->create("", NoteKind::info, 0, NoteVisibility::firm, "", std::to_string(i));
    offline = false;
    syncNow(*lale);
    // With pages of three, fetching seven notes takes requests from since 0, 3 and 6, and the run
    // keeps asking until the last page has come back.
    notesService.setPageSize(3);
    auto ayse = sharedBook("ayse");
    const std::size_t before = syncRequests().size();
    syncNow(*ayse);
    const std::vector<ordered_json> requests = syncRequests();
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requests[before + 1]["since"], 3);
    EXPECT_EQ(requests[before + 2]["since"], 6);
    EXPECT_EQ(ayse->notes().size(), 7u);
    EXPECT_EQ(ayse->since(), 7);
}

TEST_F(NoteBookSync, AServerThatAlwaysHasMoreCannotHoldARunForever) {
    auto ayse = sharedBook("ayse");
    // Scripts more replies than the pass bound, each claiming more changes, so only the bound can
    // end the run.
    for (int i = 0; i < NoteBook::kMaxPasses + 5; ++i) {
        ScriptedReply more;
        more.alter = [](ordered_json& reply) { reply["more"] = true; };
        server.script("/v1/notes/sync", more);
    }
    syncNow(*ayse);
    // The run stops after exactly kMaxPasses requests, ends its syncing state and still counts as
    // synced.
    EXPECT_EQ(syncRequests().size(), static_cast<std::size_t>(NoteBook::kMaxPasses));
    EXPECT_FALSE(ayse->syncing());
    EXPECT_TRUE(ayse->synced());
}

TEST_F(NoteBookSync, RepliesWithWrongKindsAreReadByTheRulesWithoutLosingState) {
    auto ayse = sharedBook("ayse");
    const std::string kept = ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "kalır");
    syncNow(*ayse);
    const std::int64_t since = ayse->since();
    offline = true;
    ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "yeni");
    offline = false;
    ScriptedReply odd;
    // Every member of the reply has the wrong kind or a value out of range, so each one tests its
    // own fallback rule.
    odd.alter = [](ordered_json& reply) {
        reply["level"] = 5;
        reply["notes"] =
            ordered_json::array({{{"id", "huge"}, {"text", "x"}, {"author", "a"}, {"created", 1e300}},
                                 "metin",
                                 {{"id", "ok"}, {"text", "y"}, {"author", "a"}, {"rev", 2}}});
        reply["gone"] = ordered_json::array({7, nullptr});
        reply["results"] = ordered_json::array({{{"ok", "evet"}, {"message", 12}}, {{"ok", false}}});
        reply["rev"] = 1e300;
        reply["people"] = ordered_json::object();
        reply["more"] = "true";
    };
    server.script("/v1/notes/sync", odd);
    syncNow(*ayse);
    EXPECT_EQ(ayse->since(), since);                                // an unreadable revision changes nothing
    EXPECT_EQ(ayse->rejected(), (std::vector<std::string>{"12"}));  // beyond the batch: skipped
    // A level given as a number is read as write, the same value the book already had.
    EXPECT_EQ(ayse->level(), NoteLevel::write);
    // The entry whose created overflows is dropped, the one with a plain rev is kept, and the bare
    // text in the list is skipped.
    EXPECT_TRUE(ayse->byId("ok"));
    EXPECT_FALSE(ayse->byId("huge"));
    // The gone list holds no usable ids, so it removes nothing.
    EXPECT_TRUE(ayse->byId(kept));
    // An empty people object leaves the three known people in place.
    EXPECT_EQ(ayse->people().size(), 3u);
    // The single op in the batch was answered, even though the answer was a refusal, so the outbox
    // empties.
    EXPECT_TRUE(ayse->outbox().empty());
}

TEST_F(NoteBookSync, ARefusedRequestSetsTheErrorAndKeepsTheOutbox) {
    auto ayse = sharedBook("ayse");
    server.script("/v1/notes/sync",
                  ScriptedReply::refusal("not_signed_in", "Bu cihazda oturum yok; yeniden giriş yapın."));
    ayse->create("", NoteKind::info, 0, NoteVisibility::firm, "", "bekler");
    runTask(ayse->sync());  // shares the run the change started
    // The server's message becomes the error, the queued create stays for a later run, and the run
    // ends.
    EXPECT_EQ(ayse->error(), std::optional<std::string>("Bu cihazda oturum yok; yeniden giriş yapın."));
    EXPECT_EQ(ayse->outbox().size(), 1u);
    EXPECT_FALSE(ayse->syncing());
}

TEST_F(NoteBookSync, OtherFailuresReachTheCallerAndEndTheRun) {
    bool fail = true;
    // A book built on a sender lambda instead of the server, so the sender can throw an exception
    // of any kind.
    NoteBook book(
        folder, NoteLevel::write, "ayse", kModel, "Ayşe", "o",
        [&](std::string, std::int64_t, ordered_json) -> QCoro::Task<ordered_json> {
            if (fail) throw std::logic_error("bozuk");
            co_return ordered_json{{"rev", 3}};
        },
        timing());
    // A failure that is not a connection problem is rethrown from sync, yet syncing still resets
    // and no error message is set.
    EXPECT_THROW(runTask(book.sync()), std::logic_error);
    EXPECT_FALSE(book.syncing());
    EXPECT_FALSE(book.error());
    fail = false;
    // Once the sender works again, the next run takes its revision of 3 from the reply.
    runTask(book.sync());
    EXPECT_EQ(book.since(), 3);
}

TEST_F(NoteBookSync, ADisposedBookWritesNothingMoreAndTheTimerSyncs) {
    auto ayse = sharedBook("ayse");
    ScriptedReply slow;
    slow.delayBeforeHeaders = 300ms;
    server.script("/v1/notes/sync", slow);
    int changes = 0;
    QObject::connect(ayse.get(), &NoteBook::changed, [&] { ++changes; });
    // dispose is called while the slow request is in flight; its reply is then ignored, so only
    // the first changed signal fires, no cache is written and the book never counts as synced.
    auto running = ayse->sync();
    EXPECT_TRUE(ayse->syncing());
    ayse->dispose();
    runTask(std::move(running));
    EXPECT_EQ(changes, 1);  // only "syncing"
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_FALSE(ayse->synced());
    // start after dispose does not arm the timer.
    ayse->start();
    EXPECT_FALSE(ayse->timerActive());

    // A book destroyed during a request: the run ends quietly.
    auto mehmet = sharedBook("mehmet", otherFolder);
    server.script("/v1/notes/sync", slow);
    auto pending = mehmet->sync();
    mehmet.reset();
    // The pending task is still awaited after the book is gone and must finish without an
    // exception.
    runTask(std::move(pending));

    // The periodic sync, with a short interval.
    NoteBook::Timing quick = timing();
    // A 40 ms interval in a 600 ms loop leaves room for many timed runs; the test asks for at
    // least three.
    quick.syncInterval = 40ms;
    Session session = signIn("lale");
    NoteBook lale(otherFolder, NoteLevel::lead, "lale", kModel, "Lale", "lic-demo/lale", senderFor(session),
                  quick);
    const std::size_t before = syncRequests().size();
    lale.start();
    QEventLoop loop;
    QTimer::singleShot(600ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(syncRequests().size(), before + 3);
    lale.dispose();
}

}  // namespace
}  // namespace qv::test
