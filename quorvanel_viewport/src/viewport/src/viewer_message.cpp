/*
 * Turns the plug-in's English messages into the Turkish texts of the tables below by exact match.
 * A message with the corrupt-file prefix is matched on its detail, and any text not found is
 * returned unchanged. viewerFailureText sends a ViewportCallError's message through this lookup
 * and returns any other exception's what() as is.
 */
#include <viewport/viewer_message.h>
#include <viewport/viewport_channel.h>

#include <utility>

namespace qv {
namespace {

// The plug-in's messages a user can meet, and their Turkish texts.
const std::pair<const char*, const char*> kMessages[] = {
    {"mesh file could not be opened", "mesh dosyası açılamadı"},
    {"not a QuorVanel mesh file (or unsupported version)", "QuorVanel mesh dosyası değil (ya da sürümü desteklenmiyor)"},
    {"mesh record index out of range", "mesh kaydının sırası aralığın dışında"},
    {"mesh data could not be read", "mesh verisi okunamadı"},
    {"Neither Vulkan nor OpenGL 4.1 could be initialised", "Ne Vulkan ne OpenGL 4.1 başlatılabildi"},
    {"Registering the frame texture with the UI toolkit failed", "Görüntü karesi arayüze bağlanamadı"},
    {"Viewport was disposed during creation", "3D görünüm açılırken kapatıldı"},
};

// "corrupt mesh file: <detail>" and the details the reader gives.
constexpr const char* kCorruptPrefix = "corrupt mesh file: ";
// Matched against the text after kCorruptPrefix, not the whole message.
const std::pair<const char*, const char*> kCorruptDetails[] = {
    {"record table too long", "kayıt tablosu çok uzun"},
    {"truncated table", "tablo yarıda kesilmiş"},
    {"mesh data outside the file", "mesh verisi dosyanın dışında"},
    {"empty record", "boş kayıt"},
    {"index out of range", "köşe sırası aralığın dışında"},
    {"non-finite coordinate", "sonlu olmayan koordinat"},
};

}  // namespace

QString viewerMessageText(const std::string& message) {
    for (const auto& [english, turkish] : kMessages) {
        if (message == english) return QString::fromUtf8(turkish);
    }
    // rfind at position 0 is a starts-with test.
    if (message.rfind(kCorruptPrefix, 0) == 0) {
        // The detail starts right after the prefix; an unknown detail falls through and the whole
        // English message is returned.
        const std::string detail = message.substr(std::char_traits<char>::length(kCorruptPrefix));
        for (const auto& [english, turkish] : kCorruptDetails) {
            if (detail == english) return QStringLiteral("bozuk mesh dosyası: ") + QString::fromUtf8(turkish);
        }
    }
    return QString::fromStdString(message);
}

QString viewerFailureText(const std::exception& failure) {
    // Other exception types have no table entry, so their text is shown untranslated.
    if (const auto* call = dynamic_cast<const ViewportCallError*>(&failure)) {
        return viewerMessageText(call->message());
    }
    return QString::fromUtf8(failure.what());
}

}  // namespace qv
