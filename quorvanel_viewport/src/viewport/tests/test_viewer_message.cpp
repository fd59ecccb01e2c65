// The plug-in's messages a user can meet read in the screen's language: a Turkish text of the app's
// own, and its English row.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>
#include <viewport/viewer_message.h>
#include <viewport/viewport_channel.h>

#include <stdexcept>

namespace qv {
namespace {

// For each row, viewerMessageText maps the plug-in's English message to the app's Turkish text,
// and qv::tr under English maps that text on to the English row. Messages that are not for users,
// or are unknown, pass through unchanged in all three columns.
TEST(ViewerMessage, EveryMessageAUserCanMeetReadsInBothLanguages) {
    const struct {
        const char* message;
        const char* turkish;
        const char* english;
    } cases[] = {
        {"mesh file could not be opened", "mesh dosyası açılamadı", "the mesh file could not be opened"},
        {"not a QuorVanel mesh file (or unsupported version)",
         "QuorVanel mesh dosyası değil (ya da sürümü desteklenmiyor)",
         "not a QuorVanel mesh file (or an unsupported version)"},
        {"mesh record index out of range", "mesh kaydının sırası aralığın dışında",
         "the mesh record number is out of range"},
        {"mesh data could not be read", "mesh verisi okunamadı", "the mesh data could not be read"},
        {"Neither Vulkan nor OpenGL 4.1 could be initialised", "Ne Vulkan ne OpenGL 4.1 başlatılabildi",
         "Neither Vulkan nor OpenGL 4.1 could be started"},
        {"Registering the frame texture with the UI toolkit failed", "Görüntü karesi arayüze bağlanamadı",
         "The picture could not be handed to the window"},
        {"Viewport was disposed during creation", "3D görünüm açılırken kapatıldı",
         "The 3D view was closed while it opened"},
        {"corrupt mesh file: record table too long", "bozuk mesh dosyası: kayıt tablosu çok uzun",
         "corrupt mesh file: the record table is too long"},
        {"corrupt mesh file: truncated table", "bozuk mesh dosyası: tablo yarıda kesilmiş",
         "corrupt mesh file: the table is cut short"},
        {"corrupt mesh file: mesh data outside the file", "bozuk mesh dosyası: mesh verisi dosyanın dışında",
         "corrupt mesh file: mesh data lies outside the file"},
        {"corrupt mesh file: empty record", "bozuk mesh dosyası: boş kayıt", "corrupt mesh file: empty record"},
        {"corrupt mesh file: index out of range", "bozuk mesh dosyası: köşe sırası aralığın dışında",
         "corrupt mesh file: a vertex number is out of range"},
        {"corrupt mesh file: non-finite coordinate", "bozuk mesh dosyası: sonlu olmayan koordinat",
         "corrupt mesh file: a coordinate that is not finite"},
        // A caller's fault is not for users: kept as the plug-in wrote it.
        {"x/y required", "x/y required", "x/y required"},
        {"corrupt mesh file: something new", "corrupt mesh file: something new", "corrupt mesh file: something new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The Turkish text is produced while Turkish is the active language. Each iteration
        // switches to English only after this point and restores Turkish at its end.
        const QString text = viewerMessageText(c.message);
        EXPECT_EQ(text, QString::fromUtf8(c.turkish));
        // Only the qv::tr lookups below run under English, which shows that the Turkish text works
        // as the key for translation.
        AppLocale::instance().setLanguage(AppLanguage::en);
        EXPECT_EQ(qv::tr(text).toStdString(), std::string(c.english));
        // Inside the app's sentence, as the viewer's status line shows it.
        EXPECT_EQ(qv::tr(QStringLiteral("Görüntüleyici modeli yükleyemedi: ") + text).toStdString(),
                  "The viewer could not load the model: " + std::string(c.english));
        // Restored so the next row, and any later test, starts in Turkish again.
        AppLocale::instance().setLanguage(AppLanguage::tr);
    }
}

// For a ViewportCallError, only its message is mapped to the user's language and the code
// "load_failed" is ignored. Any other exception gives its what() unchanged.
TEST(ViewerMessage, FailuresGiveTheMessageOfACallErrorAndWhatOfOthers) {
    EXPECT_EQ(viewerFailureText(ViewportCallError("load_failed", "corrupt mesh file: empty record")),
              QStringLiteral("bozuk mesh dosyası: boş kayıt"));
    EXPECT_EQ(viewerFailureText(std::runtime_error("disk full")), QStringLiteral("disk full"));
}

}  // namespace
}  // namespace qv
