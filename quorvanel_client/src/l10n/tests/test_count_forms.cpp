// Counted texts: every count row of the built-in tables rendered for 0, 1 and 2 in both languages,
// and a sweep over every template for English plurals that a count of 1 would leave behind.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>

#include <QRegularExpression>
#include <QSet>
#include <array>

#include "translation_tables.h"
#include "translator.h"

namespace {

using qv::detail::builtInTranslationTables;
using qv::detail::Translator;

// One row of the expected-English table. TheTableAboveCoversEveryCountRow matches key against the
// built-in count rows. EveryCountedTextInBothLanguages indexes english directly by the count, so
// its three entries must stay in the order 0, 1, 2.
struct Counted {
    const char* key;                     // the count row's Turkish, "{n}" for the count
    // Slots left out when a row is written with {} or one entry stay null, and filledKey skips
    // null slots. So {"1"} fills only the first "{}" and the second slot stays unused.
    std::array<const char*, 2> others;   // what the other "{}" hold, in order (Turkish)
    std::array<const char*, 3> english;  // the English for counts 0, 1 and 2
};

// Every counted text of the app with its expected English.
const Counted kCounted[] = {
    {"{n} parça görünüyor", {}, {"0 parts shown", "1 part shown", "2 parts shown"}},
    {"{n} parça gizli", {}, {"0 parts hidden", "1 part hidden", "2 parts hidden"}},
    {"{n} parça seçili", {}, {"0 parts selected", "1 part selected", "2 parts selected"}},
    {"{n} katman bulundu", {}, {"0 layers found", "1 layer found", "2 layers found"}},
    {"ve {n} parça daha (aramayla bulunur)", {},
     {"and 0 more parts (found by search)", "and 1 more part (found by search)",
      "and 2 more parts (found by search)"}},
    {"{n} nesne sınandı", {}, {"0 objects tested", "1 object tested", "2 objects tested"}},
    {"{n} nesne", {}, {"0 objects", "1 object", "2 objects"}},
    {"{n} üçgen", {}, {"0 triangles", "1 triangle", "2 triangles"}},
    {"{n} kare", {}, {"0 frames", "1 frame", "2 frames"}},
    {"{n} uyarı", {}, {"0 warnings", "1 warning", "2 warnings"}},
    {"En çok {n} düzlem", {}, {"At most 0 planes", "At most 1 plane", "At most 2 planes"}},
    {"Çizim çok büyük: {n} parçanın ilk {} tanesi gösteriliyor.", {"1"},
     {"The drawing is too large: the first 1 of 0 segments are shown.",
      "The drawing is too large: the first 1 of 1 segment is shown.",
      "The drawing is too large: the first 1 of 2 segments are shown."}},
    {"{}: {n} nokta — bitirmek için ✓", {"Mesafe"},
     {"Distance: 0 points — ✓ to finish", "Distance: 1 point — ✓ to finish", "Distance: 2 points — ✓ to finish"}},
    {"{}: {n} nokta", {"Mesafe"}, {"Distance: 0 points", "Distance: 1 point", "Distance: 2 points"}},
    {"{}: {n} noktadan {} tanesi alındı", {"Mesafe", "1"},
     {"Distance: 1 of 0 points taken", "Distance: 1 of 1 point taken", "Distance: 1 of 2 points taken"}},
    {"Sizin testiniz: {n} kural", {}, {"Your test: 0 rules", "Your test: 1 rule", "Your test: 2 rules"}},
    {"{n} delip geçme", {}, {"0 penetrations", "1 penetration", "2 penetrations"}},
    {"{n} açıklık ihlali", {},
     {"0 clearance violations", "1 clearance violation", "2 clearance violations"}},
    {"{n} katman", {}, {"0 layers", "1 layer", "2 layers"}},
    {"{n} çakışmaya bakılacak", {}, {"0 clashes to check", "1 clash to check", "2 clashes to check"}},
    {"Sorun değil denenler ({n} grup)", {},
     {"Marked as not a problem (0 groups)", "Marked as not a problem (1 group)",
      "Marked as not a problem (2 groups)"}},
    {"Şifre en az {n} karakter olmalı.", {},
     {"The password must be at least 0 characters.", "The password must be at least 1 character.",
      "The password must be at least 2 characters."}},
    {"Çok fazla hatalı deneme; {n} dakika sonra yeniden deneyin.", {},
     {"Too many failed attempts; try again in 0 minutes.", "Too many failed attempts; try again in 1 minute.",
      "Too many failed attempts; try again in 2 minutes."}},
    {"{n} yüzey/katı nesnenin görüntü meshi yok; bu nesneler çizilmiyor (dosya mesh'siz kaydedilmiş olabilir).",
     {},
     {"0 surface/solid objects have no display mesh; they are not drawn (the file may have been saved "
      "without meshes).",
      "1 surface/solid object has no display mesh; it is not drawn (the file may have been saved without "
      "meshes).",
      "2 surface/solid objects have no display mesh; they are not drawn (the file may have been saved "
      "without meshes)."}},
    {"{n} nesnenin bazı yüzleri eksik çiziliyor.", {},
     {"0 objects are drawn with some faces missing.", "1 object is drawn with some faces missing.",
      "2 objects are drawn with some faces missing."}},
    {"{n} yüz meshlenemedi ve çizilmiyor.", {},
     {"0 faces could not be meshed and are not drawn.", "1 face could not be meshed and is not drawn.",
      "2 faces could not be meshed and are not drawn."}},
    {"{n} SubD nesnesi yalnızca kaba kontrol ağıyla gösteriliyor.", {},
     {"0 SubD objects are shown only by their coarse control net.",
      "1 SubD object is shown only by its coarse control net.",
      "2 SubD objects are shown only by their coarse control net."}},
    {"{n} nesne üçgen sınırı nedeniyle istenenden kaba meshlendi; sapması nesnenin özelliklerinde yazıyor.", {},
     {"0 objects were meshed coarser than requested because of the triangle limit; the deviation is given "
      "in the object's properties.",
      "1 object was meshed coarser than requested because of the triangle limit; the deviation is given in "
      "the object's properties.",
      "2 objects were meshed coarser than requested because of the triangle limit; the deviation is given "
      "in the object's properties."}},
    {"{n} blok örneği açılamadı; model eksik olabilir.", {},
     {"0 block instances could not be resolved; the model may be incomplete.",
      "1 block instance could not be resolved; the model may be incomplete.",
      "2 block instances could not be resolved; the model may be incomplete."}},
    {"{n} nesne/katmanın kaynak dosyada kimliği yok (eski Rhino biçimi); kimlikler dosyadaki sıradan türetildi "
     "ve dosya değişirse korunmaz.",
     {},
     {"0 objects/layers have no ID in the source file (old Rhino format); IDs were derived from the order "
      "in the file and are not kept if the file changes.",
      "1 object/layer has no ID in the source file (old Rhino format); IDs were derived from the order in "
      "the file and are not kept if the file changes.",
      "2 objects/layers have no ID in the source file (old Rhino format); IDs were derived from the order "
      "in the file and are not kept if the file changes."}},
    {"{n} nesne meshi olmadığı için çakışma analizine girmedi.", {},
     {"0 objects were left out of the clash analysis because they have no mesh.",
      "1 object was left out of the clash analysis because it has no mesh.",
      "2 objects were left out of the clash analysis because they have no mesh."}},
    {"{n} SubD nesnesi yalnızca kaba ağı olduğu için analize girmedi.", {},
     {"0 SubD objects were left out of the analysis because they only have a coarse mesh.",
      "1 SubD object was left out of the analysis because it only has a coarse mesh.",
      "2 SubD objects were left out of the analysis because they only have a coarse mesh."}},
    {"{n} nesnenin meshi eksik; eksik yüzlerdeki çakışmalar görülmez.", {},
     {"0 objects have incomplete meshes; clashes on the missing faces are not seen.",
      "1 object has an incomplete mesh; clashes on the missing faces are not seen.",
      "2 objects have incomplete meshes; clashes on the missing faces are not seen."}},
    {"{n} gizli nesne analize girmedi.", {},
     {"0 hidden objects were left out of the analysis.", "1 hidden object was left out of the analysis.",
      "2 hidden objects were left out of the analysis."}},
    {"{n} sac", {}, {"0 plates", "1 plate", "2 plates"}},
    {"{n} istasyon", {}, {"0 stations", "1 station", "2 stations"}},
};

// The key with its other placeholders filled, "{n}" left for trCount.
QString filledKey(const Counted& row) {
    QString text = QString::fromUtf8(row.key);
    for (const char* other : row.others) {
        // Each non-null entry replaces the first "{}" still left, so the others fill from left to
        // right; "{n}" is never hit because it is not the two characters "{}". Example: "{}: {n}
        // noktadan {} tanesi alındı" with {"Mesafe", "1"} becomes "Mesafe: {n} noktadan 1 tanesi
        // alındı".
        if (other) text.replace(text.indexOf(QStringLiteral("{}")), 2, QString::fromUtf8(other));
    }
    return text;
}

// Tests here switch the shared AppLocale singleton to English. TearDown puts it back to Turkish
// after each test, so no test leaves English behind for the next one in the run.
class CountForms : public ::testing::Test {
protected:
    void TearDown() override { qv::AppLocale::instance().setLanguage(qv::AppLanguage::tr); }
};

// Checks every row at counts 0, 1 and 2. Turkish must return the key with only the number put in;
// English must return the exact string from the row. Because trCount reads the singleton's
// language, the language is set before each call.
TEST_F(CountForms, EveryCountedTextInBothLanguages) {
    for (const Counted& row : kCounted) {
        SCOPED_TRACE(row.key);
        const QString text = filledKey(row);
        // The counts double as indices into row.english, so this list must stay within 0 to 2.
        for (qint64 count : {0, 1, 2}) {
            SCOPED_TRACE(count);
            // Needed on every pass, because the previous pass ended in English.
            qv::AppLocale::instance().setLanguage(qv::AppLanguage::tr);
            // Turkish has one form: the text with the number in it, whatever the number.
            QString turkish = text;
            // Example: "{n} kare" with count 2 gives "2 kare". Every "{n}" in the text is
            // replaced.
            turkish.replace(QStringLiteral("{n}"), QString::number(count));
            EXPECT_EQ(qv::trCount(text, count), turkish);
            qv::AppLocale::instance().setLanguage(qv::AppLanguage::en);
            // static_cast<size_t>(count) picks english[0], [1] or [2] for counts 0, 1 and 2.
            EXPECT_EQ(qv::trCount(text, count).toStdString(), std::string(row.english[static_cast<size_t>(count)]));
        }
    }
}

// A count row added to the tables needs its expected English here.
TEST_F(CountForms, TheTableAboveCoversEveryCountRow) {
    // Checks one direction only: each built-in count row must have its key in kCounted. A kCounted
    // row that has no counterpart in the tables is not reported by this test.
    QSet<QString> listed;
    for (const Counted& row : kCounted) listed.insert(QString::fromUtf8(row.key));
    for (const auto& row : builtInTranslationTables().counts) {
        EXPECT_TRUE(listed.contains(row.turkish)) << row.turkish.toStdString();
    }
}

// Goes through qv::tr with the numbers already written in, not trCount. Count rows must still be
// found inside " · " composites and inside templates, for counts above 2 and for a number too long
// for qint64.
TEST_F(CountForms, CountsInsideCompositesAndLargerNumbers) {
    qv::AppLocale::instance().setLanguage(qv::AppLanguage::en);
    // "11" and "21" take the plural, as FormOfACount checks. The 20-digit number is above the
    // qint64 maximum, yet its digits must come back unchanged with the plural noun. "bir" is a
    // word, not digits, so that text stays in Turkish.
    const struct {
        const char* turkish;
        const char* english;
    } cases[] = {
        {"1 parça gizli · Hepsini göster", "1 part hidden · Show all"},
        {"1 delip geçme · 0 açıklık ihlali · 1 nesne sınandı",
         "1 penetration · 0 clearance violations · 1 object tested"},
        {"1 çakışmaya bakılacak · 1 sorun değil", "1 clash to check · 1 not a problem"},
        {"11 parça seçili", "11 parts selected"},
        {"21 parça seçili", "21 parts selected"},
        {"99999999999999999999 parça seçili", "99999999999999999999 parts selected"},
        // A count slot takes a whole number only, and the counted row replaces the plain template.
        {"bir parça seçili", "bir parça seçili"},
        {"Kesit · 3 parça gizli", "Section · 3 parts hidden"},
        {"Görüntüleyici modeli yükleyemedi: 1 nesne", "The viewer could not load the model: 1 object"},
    };
    // The Turkish input is streamed after the check so that a failure names the case that broke.
    for (const auto& c : cases) {
        EXPECT_EQ(qv::tr(c.turkish).toStdString(), std::string(c.english)) << c.turkish;
    }
}

// Every template with 1 in every slot (and every count row with a count of 1) must not read
// "1 parts": a plural after the number 1 means a count row is missing.
TEST(CountSweep, NoEnglishPluralAfterOne) {
    // Matches a "1" with no digit, dot or comma before it, so "11", "21" and "0.1" are skipped.
    // The "1" must not be followed by in/of/to/on/lies/is/has/was, as in "the first 1 of 2
    // segments". Then come up to two words, each ending in a space or slash, then a lower-case
    // word ending in "s" that is not is/has/was/does/its. Example: "1 surface/solid objects"
    // matches through "surface/" and "solid ".
    static const QRegularExpression pluralAfterOne(QStringLiteral(
        "(?<![\\d.,])1 (?!(?:in|of|to|on|lies|is|has|was)\\b)(?:[A-Za-z]+[ /]){0,2}"
        "(?!(?:is|has|was|does|its)\\b)[a-z]+s\\b"));
    // captured(0) is the whole match. "1 ms" would match because "ms" ends in "s", so that exact
    // match is let through.
    static const QSet<QString> allowed = {QStringLiteral("1 ms")};
    const Translator& translator = Translator::builtIn();
    QStringList texts;
    // Each plain "{}" in a template key becomes 1. The filled text is then translated as a whole,
    // so every template is checked with a 1 in each of its slots.
    for (const auto& [turkish, english] : builtInTranslationTables().templates) {
        QString text = turkish;
        texts.append(text.replace(QStringLiteral("{}"), QStringLiteral("1")));
    }
    // Count rows get "{n}" and any remaining "{}" set to 1, so every count row is also checked at
    // a count of 1.
    for (const auto& row : builtInTranslationTables().counts) {
        QString text = row.turkish;
        texts.append(text.replace(QStringLiteral("{n}"), QStringLiteral("1")).replace(QStringLiteral("{}"),
                                                                                      QStringLiteral("1")));
    }
    for (const QString& text : texts) {
        // Calls the Translator directly, so the English comes back without going through the
        // AppLocale singleton.
        const QString english = translator.translate(text);
        const QRegularExpressionMatch match = pluralAfterOne.match(english);
        if (match.hasMatch() && !allowed.contains(match.captured(0))) {
            ADD_FAILURE() << text.toStdString() << " -> " << english.toStdString();
        }
    }
}

TEST(CountSweep, FormOfACount) {
    // Only exactly 1 gives "one"; 0, 11, 21 and the negative -1 all give "other". This is why "11
    // parts selected" above is plural.
    EXPECT_EQ(Translator::countForm(1), QStringLiteral("one"));
    for (qint64 count : {0LL, 2LL, 11LL, 21LL, -1LL}) {
        EXPECT_EQ(Translator::countForm(count), QStringLiteral("other")) << count;
    }
}

}  // namespace
