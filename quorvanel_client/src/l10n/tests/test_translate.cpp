/*
 * Tests Translator::translate, which turns Turkish text into English. The cases cover exact
 * phrases, templates whose "{}" groups are translated again, splitting on line breaks before " ·
 * ", Turkish number forms and unknown text passed through unchanged. The built-in tables are
 * checked with general cases and with the app's own error messages. A depth test shows how many
 * template levels are translated. A small hand-made TranslationTables pins down template order and
 * placeholder numbering. runCases drives every list and adds the case name to each failure through
 * SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include "translator.h"

namespace {

using qv::detail::TranslationTables;
using qv::detail::Translator;

// name serves only as the trace label; turkish goes in, and english is the exact expected result.
struct Case {
    const char* name;
    const char* turkish;
    const char* english;
};

// Results are compared as std::string, so a failure prints both texts as readable UTF-8.
void runCases(const Translator& translator, std::initializer_list<Case> cases) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(translator.translate(QString::fromUtf8(row.turkish)).toStdString(),
                  std::string(row.english));
    }
}

TEST(Translate, BuiltInTables) {
    // The cases fix the lookup order. A whole-row match beats splitting ("Bakış · paralel"). Line
    // breaks split before middle dots. A more specific template listed earlier wins over a general
    // one. A trailing "\n" stops a template from matching the whole text. A number is converted on
    // its own ("12,5" gives "12.5") but stays as written among words ("FR 12,5").
    runCases(
        Translator::builtIn(),
        {
            {"exact phrase", "Kapat", "Close"},
            {"lower- and upper-case rows are separate", "dosyadaki katmanlar", "layers in the file"},
            {"template with a number", "Görünüm 3", "View 3"},
            {"template without placeholder", "Tek parça görünüyor", "One part shown"},
            {"template group is itself a template", "Model eklenemedi: Kesit çizimi · Posta 12 · eğik",
             "The model could not be added: Section drawing · Posta 12 · oblique"},
            {"more specific template first", "Kesit çizimi · Posta 12 · eğik",
             "Section drawing · Posta 12 · oblique"},
            {"general template", "Kesit çizimi · Posta 12", "Section drawing · Posta 12"},
            {"numbered placeholders reorder", "Çizim çok büyük: 500 parçanın ilk 200 tanesi gösteriliyor.",
             "The drawing is too large: the first 200 of 500 segments are shown."},
            {"numbered placeholders with a translated group", "Mesafe: 2 noktadan 1 tanesi alındı",
             "Distance: 1 of 2 points taken"},
            {"template spanning a line break", "Model açılamadı:\nModel dosyası bozuk",
             "The model could not be opened:\nThe model file is corrupt"},
            {"two lines, both keys", "Kapat\nVazgeç", "Close\nCancel"},
            {"two lines, one unknown", "Kapat\nbilinmeyen satır", "Close\nbilinmeyen satır"},
            {"trailing line break keeps a template from matching the whole", "Tek parça görünüyor\n",
             "One part shown\n"},
            {"trailing line break inside a group", "Görünüm 3\n", "View 3\n"},
            {"middle-dot pieces", "Kapat · Vazgeç", "Close · Cancel"},
            {"whole row wins over splitting", "Bakış · paralel", "View · parallel"},
            {"line breaks split before middle dots", "Kapat · Vazgeç\nSil", "Close · Cancel\nDelete"},
            {"unknown text unchanged", "Bilinmeyen bir metin", "Bilinmeyen bir metin"},
            {"a number in Turkish form takes the English form", "12,5", "12.5"},
            {"number with units and a slash", "2,2° / -0,5°", "2.2° / -0.5°"},
            {"millimetres", "12,5 mm", "12.5 mm"},
            {"percent sign after the number", "%12", "12%"},
            {"percent inside a template", "Yükleniyor: %12", "Uploading: 12%"},
            {"numbers inside a template group", "eğik 2,2° / 0°", "oblique 2.2° / 0°"},
            {"numbers in a drawing title", "Kesit çizimi · X = 0.250 m · eğik 12,5° / 0°",
             "Section drawing · X = 0.250 m · oblique 12.5° / 0°"},
            {"numbers among words stay as written", "FR 12,5", "FR 12,5"},
            {"a list of numbers is no decimal", "1,2,3", "1,2,3"},
            {"measured point pairs", "yüzey ↔ yüzey", "surface ↔ surface"},
            {"a bend on the drawing", "35,5° · R 120 (iç)", "35.5° · R 120 (inner)"},
            {"measured line pairs", "çizgi ↔ nokta", "line ↔ point"},
            {"empty text", "", ""},
            {"warning sentence", "3 nesnenin bazı yüzleri eksik çiziliyor.",
             "3 objects are drawn with some faces missing."},
            {"side labels", "CL + 1200 SANCAK", "CL + 1200 STBD"},
        });
}

// The app's own messages as the code builds them (prefix and detail), in English.
TEST(Translate, AppMessages) {
    // Messages are a prefix template plus a detail. The detail is translated when it is itself a
    // known phrase or template ("Bilinmeyen hata" gives "Unknown error"); otherwise it stays as
    // given, for example the system's "No such file or directory".
    runCases(Translator::builtIn(),
             {
                 {"viewer not ready", "Görüntüleyici hazır değil", "The viewer is not ready"},
                 {"unknown error inside the add template", "Model eklenemedi: Bilinmeyen hata",
                  "The model could not be added: Unknown error"},
                 {"viewport refused the load", "Görüntüleyici modeli yükleyemedi: corrupt mesh file",
                  "The viewer could not load the model: corrupt mesh file"},
                 {"viewport without package loading", "Görüntüleyici model paketlerini henüz yükleyemiyor.",
                  "The viewer cannot load model packages yet."},
                 {"support folder inside the model file template",
                  "Model dosyası açılamadı: Uygulama klasörü oluşturulamadı: /home/a/.local/share/Quenmoor",
                  "The model file could not be opened: The application folder could not be created: "
                  "/home/a/.local/share/Quenmoor"},
                 {"support folder inside the library template",
                  "Model kitaplığı kullanılamıyor: Uygulama klasörü oluşturulamadı: /salt",
                  "The model library is not available: The application folder could not be created: /salt"},
                 {"sample folder", "Örnek model klasörü oluşturulamadı: /x/sample_model",
                  "The sample model folder could not be created: /x/sample_model"},
                 {"sample file missing", "Örnek model dosyası bulunamadı: meshes.bin",
                  "Sample model file not found: meshes.bin"},
                 {"sample file not written", "Örnek model dosyası yazılamadı: clashes.json",
                  "The sample model file could not be written: clashes.json"},
                 {"placeholder library, import", "Model kitaplığı bu sürümde içe aktaramıyor.",
                  "The model library cannot import in this version."},
                 {"placeholder library, model file", "Model dosyaları bu sürümde açılamıyor.",
                  "Model files cannot be opened in this version."},
                 {"placeholder folder chooser", "Model klasörünü aç", "Open model folder"},
                 {"import tool not started", "İçe aktarma aracı başlatılamadı: No such file or directory",
                  "The import tool could not be started: No such file or directory"},
                 {"import tool stopped with its last line",
                  "İçe aktarma aracı beklenmedik biçimde durdu (kod 3): bozuk blok.",
                  "The import tool stopped unexpectedly (code 3): bozuk blok."},
                 {"drawing grid too large", "Çizim çok büyük: çizgi dizini 8200 MB bellek gerektirir.",
                  "The drawing is too large: its line index would need 8200 MB of memory."},
                 {"package format", "Desteklenmeyen paket biçimi: null", "Unsupported package format: null"},
                 {"manifest shape with a field error",
                  "manifest.json beklenen yapıda değil: \"object_count\" eksik",
                  "manifest.json does not have the expected structure: \"object_count\" is missing"},
                 {"object line with a field error",
                  "objects.jsonl içindeki 7. nesne okunamadı: \"name\" bir metin değil",
                  "Object 7 in objects.jsonl could not be read: \"name\" is not a text"},
                 {"index mismatch", "objects.idx manifest ile uyuşmuyor",
                  "objects.idx does not match the manifest"},
                 {"index record", "objects.idx bozuk: 12. nesnenin satırı çok uzun",
                  "objects.idx is corrupt: the line of object 12 is too long"},
                 {"layer without group", "Belirtilmemiş", "Unspecified"},
                 {"a package file that cannot be read, with the system's words",
                  "/m/p/objects.jsonl okunamadı: No such file or directory",
                  "/m/p/objects.jsonl could not be read: No such file or directory"},
                 {"viewer message inside the load sentence", "Görüntüleyici modeli yükleyemedi: bozuk mesh dosyası: boş kayıt",
                  "The viewer could not load the model: corrupt mesh file: empty record"},
             });
}

// Each "Model eklenemedi: " prefix adds one template level, so the number of repeats sets the
// depth of the final group.
TEST(Translate, DepthLimit) {
    const Translator& translator = Translator::builtIn();
    const QString prefix = QStringLiteral("Model eklenemedi: ");
    const QString englishPrefix = QStringLiteral("The model could not be added: ");
    // Four template levels (depths 0 to 3) are translated; the group at depth 4 is only looked up
    // as an exact phrase.
    EXPECT_EQ(translator.translate(prefix.repeated(4) + QStringLiteral("Görünüm 3")),
              englishPrefix.repeated(4) + QStringLiteral("Görünüm 3"));
    // With three prefixes, "Görünüm 3" sits at depth 3, still matches its template and becomes
    // "View 3". With four it sits at depth 4, where only exact phrases are looked up. So "Kapat"
    // below is still translated, but "Görünüm 3" above stays as it is.
    EXPECT_EQ(translator.translate(prefix.repeated(3) + QStringLiteral("Görünüm 3")),
              englishPrefix.repeated(3) + QStringLiteral("View 3"));
    // In the split case, the pieces of "Kapat · Görünüm 3" after three prefixes are one level
    // deeper. "Kapat" is found as an exact phrase, while "Görünüm 3" is left as it is.
    EXPECT_EQ(translator.translate(prefix.repeated(4) + QStringLiteral("Kapat")),
              englishPrefix.repeated(4) + QStringLiteral("Close"));
    // Split pieces count as levels too.
    EXPECT_EQ(translator.translate(prefix.repeated(3) + QStringLiteral("Kapat · Görünüm 3")),
              englishPrefix.repeated(3) + QStringLiteral("Close · Görünüm 3"));
}

// Builds a Translator from small hand-made tables, so each rule can be shown without the built-in
// rows in the way.
TEST(Translate, TemplateOrderAndGroups) {
    TranslationTables tables;
    // Only the exact text "elma" translates. A group such as "armut" or "elma.*" stays as written.
    tables.exact = {{"elma", "apple"}};
    tables.templates = {
        {"{} ve {}", "{} and {}"},
        {"{} ve armut", "{} and pear"},  // never reached: the general row stands first
        {"tek {}", "{3}one {1}"},        // a group number beyond the groups gives the empty text
        {"ters {} {}", "{2} {1} {}"},    // numbered and plain placeholders count separately
    };
    const Translator translator(tables);
    // Traces. "elma ve armut" matches "{} ve {}" first and gives "apple and armut". "ters a b"
    // gives {2}=b, {1}=a, and a plain {} that starts again at group 1 gives a, so the result is "b
    // a a". "tek " leaves an empty group, so nothing matches and the text is returned unchanged.
    runCases(translator, {
                             {"first matching row wins", "elma ve armut", "apple and armut"},
                             {"groups translated", "elma ve elma", "apple and apple"},
                             {"missing group is empty", "tek elma", "one apple"},
                             {"plain after numbered starts at group 1", "ters a b", "b a a"},
                             {"group needs at least one character", "tek ", "tek "},
                             {"regex characters in keys are literal", "elma.* ve (x)", "elma.* and (x)"},
                         });
}

}  // namespace
