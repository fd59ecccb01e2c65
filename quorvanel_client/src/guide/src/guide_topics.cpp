// The guide's nine topics in both languages. The Turkish texts are the app's own; each English step
// keeps a bold head before ": " wherever its Turkish step has one (the table test checks it).
#include <guide/guide_topics.h>

namespace qv {

namespace {

// Builds one GuideTopic from raw UTF-16 literals so the table below can be written as plain call
// expressions. The id and icon are converted here, while the title, summary and steps arrive
// already built by text() and are moved in. The five values go into the braces by position, so
// this argument order must follow the order GuideTopic takes them in: id, icon, title, summary,
// steps. Swapping two arguments of the same type, such as id and icon or title and summary, would
// still compile but would put each value in the wrong slot.
GuideTopic topic(const char16_t* id, const char16_t* icon, GuideText title, GuideText summary,
                 std::vector<GuideText> steps) {
    // QString::fromUtf16 on a bare const char16_t* reads up to the terminating zero, which every
    // u"" literal in the table carries, so no length is passed. Moving the steps vector hands its
    // buffer to the topic instead of duplicating every GuideText it holds. In the section topic
    // one step alone runs to several thousand characters.
    return GuideTopic{QString::fromUtf16(id), QString::fromUtf16(icon), std::move(title), std::move(summary),
                      std::move(steps)};
}

// Pairs the two translations of one string, always Turkish first and English second. Every call in
// the table keeps that order. Nothing checks that the arguments really are in those languages, so
// a swapped call would show the wrong language without any error. When a step has a bold head,
// both arguments keep it before the first ": ". For example, "Giriş: Firma kodu…" goes with
// "Signing in: your company's…", and "F1: Bu rehber" goes with "F1: This guide". The key names act
// as the heads in the shortcuts topic.
GuideText text(const char16_t* turkish, const char16_t* english) {
    // The braces fill GuideText in Turkish, English order, matching the parameter order above.
    // Both strings are converted up to their terminating zero. The UTF-16 literals hold characters
    // such as ı, ş, Δ, ✓, ±, °, Ø and × directly, whatever narrow character set the build uses.
    return GuideText{QString::fromUtf16(turkish), QString::fromUtf16(english)};
}

}  // namespace

// Returns the whole guide as one read-only list of nine topics with the ids start, navigate,
// parts, measure, section, clash, share, account and keys, in that order. Each topic carries its
// own number of steps: 4, 7, 11, 8, 10, 6, 4, 2 and 9 respectively. Nothing here fixes a step
// count or checks that ids are unique, so a new topic needs its own distinct id. Callers get a
// const reference and cannot change the table.
const std::vector<GuideTopic>& guideTopics() {
    // A function-local static is built only on the first call. C++ makes that first initialisation
    // happen once even if several threads call at the same moment, and later calls skip straight
    // to the return. Each entry, and each inner step list, is an initializer list whose elements
    // are copied into its vector once. Adjacent u"" literals inside one text() argument join into
    // a single string, so the long wrapped steps are each one string. Adding a step or a topic
    // means adding one more text(...) or topic(...) entry in this list.
    static const std::vector<GuideTopic> topics = {
        topic(
            u"start", u"rocket_launch", text(u"Başlarken", u"Getting started"),
            text(u"Quenmoor gemi modellerini açar; üzerinde gezinir, ölçü alır, kesit çıkarır ve çakışmaları "
                 u"gösterir.",
                 u"Quenmoor opens ship models and lets you walk around them, measure, cut sections and "
                 u"review clashes."),
            {
                text(u"Giriş: Firma kodu, kullanıcı adı ve şifrenizi firmanızın yöneticisi verir. Bir kez "
                     u"girdikten sonra bu cihaz hatırlanır.",
                     u"Signing in: your company's administrator gives you the company code, username and "
                     u"password. After the first sign-in this device is remembered."),
                text(u"Model açma: Sol üstteki klasör simgesine basın. Listedeki bir modeli, bir .quenmoor "
                     u"dosyasını ya da (Windows'ta) bir Rhino 3DM ya da Cadmatic eBrowser (EBMX) dosyasını "
                     u"seçin.",
                     u"Opening a model: press the folder icon at the top left. Choose a model from the list, "
                     u"a .quenmoor file or (on Windows) a Rhino 3DM or Cadmatic eBrowser (EBMX) file."),
                text(u"Örnek model: Elinizde model yoksa listedeki \"Örnek model\" ile her şeyi "
                     u"deneyebilirsiniz.",
                     u"Sample model: if you have no model at hand, you can try everything with \"Sample "
                     u"model\" in the list."),
                text(u"Dil: Bu rehberin sağ üstündeki düğmeden Türkçe ya da İngilizce seçilir; açık "
                     u"modeliniz kapanmaz.",
                     u"Language: choose Turkish or English with the button at the top right of this guide; "
                     u"your open model stays open."),
            }),
        topic(
            u"navigate", u"3d_rotation", text(u"Gezinme", u"Moving around"),
            text(u"Modeli döndürmek, kaydırmak ve yaklaşmak.", u"Rotating, panning and zooming the model."),
            {
                text(u"Fare: Sol tuşla sürükleyince döner, sağ ya da orta tuşla sürükleyince kayar, tekerlek "
                     u"imlecin altındaki yere yaklaşır.",
                     u"Mouse: drag with the left button to rotate, with the right or middle button to pan; "
                     u"the wheel zooms toward the point under the pointer."),
                text(u"Dokunmatik: Tek parmakla döndürün; iki parmakla kaydırın ve yaklaşın.",
                     u"Touch: rotate with one finger; pan and zoom with two fingers."),
                text(u"Bir parçaya gitmek: Parçaya dokunun, sonra \"Yakınlaş\" (F). Seçili parça dönmenin "
                     u"merkezi olur.",
                     u"Going to a part: tap the part, then \"Zoom in\" (F). The selected part becomes the "
                     u"centre of rotation."),
                text(u"Hazır bakışlar: \"Bakış\" menüsünden ya da 1–7 tuşlarıyla baştan, kıçtan, iskeleden, "
                     u"sancaktan, üstten, alttan, izometrik.",
                     u"Standard views: from the \"View\" menu or with the keys 1–7: from the bow, stern, "
                     u"port, starboard, top, bottom, isometric."),
                text(u"Geminin yönü: Başın hangi tarafta olduğunu bir kez söyleyin (\"Bakış\" menüsü). Hazır "
                     u"bakışlar, ızgaradaki BAŞ / SANCAK yazıları ve kesit çizimi buna göre adlandırılır.",
                     u"Ship's heading: say once on which side the bow lies (\"View\" menu). The standard "
                     u"views, the BOW / STARBOARD labels on the grid and the section drawing are named after "
                     u"it."),
                text(u"Geminin ölçü sistemi: \"Bakış\" menüsünden bir kez tanıtın: posta aralığı (gemi "
                     u"boyunca değişiyorsa bölge bölge: 600; 25:700), 0. postanın yeri, merkez hattı (CL), "
                     u"taban hattı (BL) ve boyuna hat aralığı. Bir parçayı seçip \"bu parça FR kaç?\" diye "
                     u"yazarak 0. postanın yerini hesaplatabilirsiniz. Sonra parçanın özelliklerinde yeri "
                     u"\"FR 150+231 · CL + 7315 SANCAK · BL + 8465\" diye yazar.",
                     u"Ship's measuring system: set it once from the \"View\" menu: frame spacing (zone by "
                     u"zone when it changes along the ship: 600; 25:700), the position of frame 0, the "
                     u"centre line (CL), the base line (BL) and the spacing of the longitudinals. You can "
                     u"select a part and type \"which FR is this part?\" to have the position of frame 0 "
                     u"worked out. The part's properties then give its place as \"FR 150+231 · CL + 7315 "
                     u"STARBOARD · BL + 8465\"."),
                text(u"Zemin ızgarası: Modelin altındaki ızgara ölçek ve yön verir; G tuşu ya da \"Bakış\" "
                     u"menüsüyle açılıp kapanır.",
                     u"Floor grid: the grid under the model gives scale and direction; it is switched on and "
                     u"off with the G key or from the \"View\" menu."),
            }),
        topic(
            u"parts", u"layers", text(u"Katmanlar ve parçalar", u"Layers and parts"),
            text(u"Sol paneldeki ağaç modelin katmanlarını ve parçalarını gösterir.",
                 u"The tree in the left panel shows the layers and parts of the model."),
            {
                text(u"Ağaç: Oka basınca katman açılır; alt katmanları ve kendi parçaları listelenir. "
                     u"Sağdaki sayı o katmandaki parça sayısıdır.",
                     u"Tree: pressing the arrow opens a layer; its sublayers and its own parts are listed. "
                     u"The number on the right is the number of parts in that layer."),
                text(u"Açıp kapatma: Onay kutusu katmanı gösterir ya da gizler.",
                     u"Showing and hiding: the check box shows or hides the layer."),
                text(u"Katmana gitmek: Adına dokununca parçaları vurgulanır ve kamera oraya gider.",
                     u"Going to a layer: tap its name; its parts are highlighted and the camera goes there."),
                text(u"Yalnız bunu göster: Katman satırına basılı tutun (farede sağ tık) ya da katmana gidip "
                     u"satırdaki düğmeye basın. \"Hepsini göster\" geri getirir.",
                     u"Show only this: press and hold the layer row (right click with a mouse), or go to the "
                     u"layer and press the button on its row. \"Show all\" brings everything back."),
                text(u"Arama: Üstteki kutuya katman ya da parça adı yazın; sonuçtaki parçaya dokununca "
                     u"kamera ona gider.",
                     u"Search: type a layer or part name in the box at the top; tap a part in the results "
                     u"and the camera goes to it."),
                text(u"Çoklu seçim: Ctrl ya da Shift basılıyken parçalara tıklayın; telefonda sağdaki "
                     u"\"Çoklu seçim\" düğmesine basıp parçalara dokunun. Seçili parçaya yeniden dokunmak "
                     u"onu çıkarır. Yakınlaş, gizle ve yalnız göster hepsine birden uygulanır.",
                     u"Multiple selection: click parts while holding Ctrl or Shift; on a phone press the "
                     u"\"Multiple selection\" button on the right and tap the parts. Tapping a selected part "
                     u"again removes it. Zoom in, hide and show only apply to all of them at once."),
                text(u"Parça menüsü: Parçaya sağ tıklayın (telefonda basılı tutun): özellikler, yakınlaş, "
                     u"gizle, yalnız bunu göster, not ekle.",
                     u"Part menu: right-click the part (press and hold on a phone): properties, zoom in, "
                     u"hide, show only this, add a note."),
                text(u"Ölçü: Özelliklerdeki \"Ölçü\", parçanın kendi kenarlarına göre boyu, eni ve "
                     u"kalınlığıdır (ör. 150 × 150 × 8 mm).",
                     u"Size: \"Size\" in the properties is the part's length, width and thickness along its "
                     u"own edges (e.g. 150 × 150 × 8 mm)."),
                text(u"Notlar: Parçaya not yazın (bilgi, uygunsuzluk, soru ya da iş); not parçanın üstünde "
                     u"iğne olarak görünür ve firmanızdaki herkese ulaşır. Bağlantı yokken yazılan not, "
                     u"bağlantı gelince kendiliğinden gönderilir.",
                     u"Notes: write a note on a part (information, nonconformity, question or task); the "
                     u"note appears as a pin on the part and reaches everyone in your company. A note "
                     u"written while offline is sent by itself once the connection is back."),
                text(
                    u"Notun takibi: Nota yanıt yazılır, iş birine atanır; işi yapan \"Yapıldı\" der, yetkili "
                    u"\"Onayla\" der. Onaylanan notun iğnesi kalkar. Kimin ne zaman ne yaptığı notun "
                    u"geçmişinde durur.",
                    u"Following a note: replies are written to a note and a task is assigned to someone; "
                    u"whoever does the task says \"Done\" and an authorised person says \"Approve\". The pin "
                    u"of an approved note is removed. Who did what and when stays in the note's history."),
                text(u"Not yetkisi: Kimin not yazabileceğini, kimin yalnızca okuyabileceğini ve kimin onay "
                     u"verebileceğini firmanızın yöneticisi yönetim panelinden belirler. Notu yazarken "
                     u"\"Yalnız yetkililer\" ya da \"Yalnız ben\" seçerseniz öbürleri görmez.",
                     u"Note permissions: your company's administrator decides in the admin panel who may "
                     u"write notes, who may only read them and who may approve. If you choose \"Authorised "
                     u"only\" or \"Only me\" when writing a note, the others do not see it."),
            }),
        topic(
            u"measure", u"straighten", text(u"Ölçüm", u"Measuring"),
            text(u"Alttaki ölçüm çubuğundan bir araç seçin, sonra modele dokunun. Dokunmadan önce neyin "
                 u"seçileceği vurgulanır.",
                 u"Pick a tool on the measuring bar at the bottom, then tap the model. What will be picked "
                 u"is highlighted before you tap."),
            {
                text(u"Mesafe: İki nokta, çizgi ya da yüzey arası; ΔX, ΔY, ΔZ ayrıca yazılır. Kenara ya da "
                     u"yüzeye dokunursanız dik mesafe ölçülür.",
                     u"Distance: between two points, lines or faces; ΔX, ΔY and ΔZ are also given. Tap an "
                     u"edge or a face to measure the perpendicular distance."),
                text(u"Açı: Üç yolu var: iki yüzey, iki kenar ya da üç nokta. \"Karşıdan bak\" açıyı tam "
                     u"karşıdan gösterir.",
                     u"Angle: there are three ways: two faces, two edges or three points. \"Look square on\" "
                     u"shows the angle from straight in front."),
                text(u"Çizgi uzunluğu: Noktaları sırayla ekleyin, ✓ ile bitirin; toplam uzunluk yazılır.",
                     u"Polyline length: add the points in order and finish with ✓; the total length is "
                     u"given."),
                text(u"Yay: Aynı yay üzerinde üç nokta: yarıçap, çap, yay uzunluğu.",
                     u"Arc: three points on the same arc: radius, diameter, arc length."),
                text(u"Parçalar arası: İki parçaya dokunun; aralarındaki en kısa mesafe bulunur.",
                     u"Between parts: tap two parts; the shortest distance between them is found."),
                text(u"Yakalama: Köşe, kenar ortası, kenar, radiusun başladığı yer, radius verilmeden önceki "
                     u"köşe. Çubuktaki yakalama düğmesiyle kapatılır.",
                     u"Snapping: corner, edge midpoint, edge, where a radius starts, the corner before the "
                     u"radius was applied. It is switched off with the snap button on the bar."),
                text(u"Çember merkezi: Açıkken boru ağzına ya da delik kenarına dokununca merkezi alınır.",
                     u"Circle centre: when it is on, tapping a pipe end or a hole's edge takes its centre."),
                text(u"Saklama: Ölçümler modelle birlikte kaydedilir; geri al ve hepsini sil düğmeleri "
                     u"çubuktadır.",
                     u"Keeping: measurements are saved with the model; the undo and clear-all buttons are on "
                     u"the bar."),
            }),
        topic(
            u"section", u"content_cut", text(u"Kesit ve kesit çizimi", u"Sections and the section drawing"),
            text(u"Kesit, modeli bir düzlemle keser ve içini gösterir. Kesit çizimi, o düzlemin kestiği "
                 u"çizgileri teknik resim gibi açar.",
                 u"A section cuts the model with a plane and shows the inside. The section drawing opens the "
                 u"lines that plane cuts, like a technical drawing."),
            {
                text(u"Kesit açma: \"Kesit\" düğmesine basın; ekseni (X, Y, Z) seçin, çubukla yerini "
                     u"ayarlayın.",
                     u"Opening a section: press the \"Section\" button; choose the axis (X, Y, Z) and set "
                     u"its position with the slider."),
                text(u"Parçadan kesit: Bir postaya, perdeye ya da güverteye sağ tıklayıp (telefonda basılı "
                     u"tutup) \"Buradan kesit al\" deyin. Kesit o parçanın düzleminden alınır (sac eğik "
                     u"duruyorsa o eğimde) ve çizimi açılır. Ölçü sistemi tanıtıldıysa kesit sacın "
                     u"ortasından değil hattın geçtiği yüzünden alınır: posta sacında postaya oturan yüz, "
                     u"boyuna sacda dış kaplama tarafındaki yüz, güvertede yuvarlak yükseklikteki yüz. Posta "
                     u"arası yerler en yakın postadan yazılır: \"FR 46+175\", yarıyı geçince \"FR 47-360\". "
                     u"Postalara kıçtan, boyuna kesitlere sancaktan, güvertelere üstten bakılır.",
                     u"Section from a part: right-click a frame, bulkhead or deck (press and hold on a "
                     u"phone) and choose \"Take a section here\". The section is taken in that part's plane "
                     u"(at its slope when the plate is inclined) and its drawing opens. When the measuring "
                     u"system is set, the section is taken not through the middle of the plate but through "
                     u"the face the line runs on: on a frame plate the face that sits on the frame, on a "
                     u"longitudinal plate the face toward the shell, on a deck the face at the moulded "
                     u"height. Places between frames are named from the nearest frame: \"FR 46+175\", past "
                     u"the half \"FR 47-360\". Frames are seen from the stern, longitudinal sections from "
                     u"starboard, decks from above."),
                text(
                    u"Görünüş derinliği: Çizimin üstündeki \"± 300 mm\" düğmesi, düzlemin iki yanında o "
                    u"kadar içinde kalan elemanları (stifner, braket) gösterir: sacın önündekiler "
                    u"(baktığınız tarafta) düz, arkasındakiler kesik çizgiyle. Çizimde bir parçanın "
                    u"çizgisine dokununca sağ altta \"Bu parçadan kesit al\" çıkar: çizim o parçanın "
                    u"(örneğin arkada duran bir braketin) kendi kesitine geçer; \"Önceki kesit\" geri döner. "
                    u"Dokunulan parçanın gemideki yeri, ölçüsü, kalınlığı ve katmanı da yanında yazar. Sacın "
                    u"üstündeki lama ya da profil çizimde tek çizgi görünür; çizginin ortasındaki küçük "
                    u"üçgen kalınlığın hangi yana verildiğini gösterir (kalınlık tabana ya da merkez hattına "
                    u"doğrudur); posta, hat, merkez ve taban çizgilerinin adı kendi çizgisinin boyunca yazar "
                    u"ve mesafe ölçerken bu çizgiler de yakalanır (ilk noktadan hatta dik uzaklık); kalınlık "
                    u"yönünde nereye taştığı aynı kartta \"Saca göre\" satırında yazar (ortalı: iki yana 118 "
                    u"mm; ya da yalnız BAŞ tarafında 100 mm). Eğimli duran sacın yeri tek sayı değil, iki "
                    u"ucundaki değerdir (BL + 8000 KIÇ / BL + 7600 BAŞ). Bükümlü sacın kesitinde bükümün "
                    u"başladığı ve bittiği yere birer çentik konur, yanında açısı ve iç yarıçapı yazar (35° "
                    u"· R 120). Dış kaplama gibi formlu sac için parçaya sağ tıklayıp (telefonda basılı "
                    u"tutup) \"Kaplama açınımı\" seçilir: sac düze serilir, dikey ölçü kaplamanın üstünden "
                    u"(eğri boyunca), yatay ölçü yüzey boyunca gerçek boydur; üzerindeki postalar ve boyuna "
                    u"elemanlar değdikleri yerde çizilir. Birkaç sac birlikte seçiliyse hepsi tek açınımda "
                    u"açılır. Soldaki makas düğmesi bölgesel kesittir: çizimde iki noktaya dokunup bir kesit "
                    u"çizgisi çizersiniz; yalnızca o çizginin boyunca, dar bir bölgede küçük bir kesit "
                    u"alınır (posta kesitinde yatay bir çizgi, o yükseklikten üstten bakışı verir). Ölçü "
                    u"sistemi tanıtıldıysa alttaki oklar (klavyede sağ / sol) düzlemi posta posta ilerletir; "
                    u"bakış yerinde kalır. Kesik çizgiler gerçek görünüşe göredir: yalnızca bir sacın ya da "
                    u"başka bir elemanın arkasında kalan kenarlar kesiktir (derinlik menüsünden kapatılırsa "
                    u"düzlemin arkasındaki her şey kesik çizilir). Renkler tersane resmindeki gibidir ve "
                    u"çizimin üstünde açıklaması yazar: kesilen sac sarı ve dolu, kesilen profil dolu "
                    u"kırmızı (saca yalnızca arkadan saplanan parçanın kesiti içi boş çizilir), düzlemin "
                    u"içinde yatan sac ince sarı çerçeve, görünen eleman ince kırmızı çizgi, arkada kalan "
                    u"camgöbeği kesik çizgi; posta ve hat adları mor. Palet düğmesi parçaların kendi rengine "
                    u"geçer. Eğik kesitte de aynıdır: çizim kesit düzlemine tam karşıdan bakılarak çizilir, "
                    u"ölçüler o düzlemde gerçek boydur; başlıkta eğim yazar ve posta, boyuna hat, taban "
                    u"çizgileri (çizimde dik ya da yatay düşenler) yine çıkar. Görünüşte yalnızca kesit "
                    u"düzlemine değen elemanlar çizilir (posta sacına kaynaklı stifner, braket; ilerideki "
                    u"ilgisiz parçalar değil) ve yandan görülen lama, profil tersane resmindeki gibi tek "
                    u"çizgidir; ikisi de aynı menüden kapatılır (\"Yalnız kesite değen elemanlar\", "
                    u"\"Elemanlar tek çizgi\"). \"Yalnızca kesit\" yalnız kesilen çizgileri bırakır; "
                    u"\"Yalnız bakış yönündekiler\" kesitin gizlediği taraftaki elemanları çıkarır.",
                    u"View depth: the \"± 300 mm\" button above the drawing shows the members (stiffeners, "
                    u"brackets) that lie within that distance on both sides of the plane: those in front of "
                    u"the plate (on the side you look from) solid, those behind it dashed. Tap a part's line "
                    u"in the drawing and \"Take a section of this part\" appears at the bottom right: the "
                    u"drawing switches to that part's own section (for example of a bracket standing "
                    u"behind); \"Previous section\" goes back. The tapped part's place in the ship, size, "
                    u"thickness and layer are written beside it. A flat bar or profile on the plate shows as "
                    u"a single line in the drawing; the small triangle in the middle of the line shows to "
                    u"which side the thickness is given (thickness goes toward the base or the centre line); "
                    u"the names of the frame, longitudinal, centre and base lines are written along their "
                    u"own lines, and these lines are also snapped to when measuring a distance (the "
                    u"perpendicular distance from the first point to the line); where it reaches in the "
                    u"thickness direction is written on the same card in the \"Against the plate\" row "
                    u"(centred: 118 mm to each side; or only toward the BOW 100 mm). The place of an "
                    u"inclined plate is not one number but the values at its two ends (BL + 8000 AFT / BL + "
                    u"7600 FWD). In the section of a bent plate a notch marks where the bend starts and "
                    u"ends, with its angle and inner radius beside it (35° · R 120). For a formed plate such "
                    u"as the shell, right-click the part (press and hold on a phone) and choose \"Shell "
                    u"expansion\": the plate is laid flat, the vertical dimension runs over the shell (along "
                    u"the curve) and the horizontal dimension is the true length along the surface; the "
                    u"frames and longitudinals on it are drawn where they touch. When several plates are "
                    u"selected together, they all open in one expansion. The scissors button on the left is "
                    u"the local section: tap two points in the drawing to draw a section line; a small "
                    u"section is taken only along that line, in a narrow zone (a horizontal line in a frame "
                    u"section gives the view from above at that height). When the measuring system is set, "
                    u"the arrows at the bottom (right / left on the keyboard) move the plane frame by frame; "
                    u"the view stays where it is. Dashed lines follow the true view: only edges hidden "
                    u"behind a plate or another member are dashed (if this is turned off in the depth menu, "
                    u"everything behind the plane is drawn dashed). The colours are those of a shipyard "
                    u"drawing and their legend is written above the drawing: cut plate yellow and filled, "
                    u"cut profile filled red (the section of a part that only meets the plate from behind is "
                    u"drawn hollow), plate lying in the plane a thin yellow outline, visible member a thin "
                    u"red line, hidden member a cyan dashed line; frame and line names purple. The palette "
                    u"button switches to the parts' own colours. An oblique section works the same way: the "
                    u"drawing is made looking straight at the section plane, and dimensions are true lengths "
                    u"in that plane; the title gives the slope, and the frame, longitudinal and base lines "
                    u"(those that fall vertical or horizontal in the drawing) still appear. The view draws "
                    u"only the members that touch the section plane (stiffeners and brackets welded to the "
                    u"frame plate, not unrelated parts further on), and flat bars and profiles seen from the "
                    u"side are single lines as in a shipyard drawing; both are switched off in the same menu "
                    u"(\"Only members touching the section\", \"Members as single lines\"). \"Section only\" "
                    u"leaves only the cut lines; \"Only those in the viewing direction\" removes the members "
                    u"on the side the section hides."),
                text(u"Posta posta kesit: Ölçü sistemi tanıtıldıysa kesit kartında düzlemin yeri \"FR 151\" "
                     u"ya da \"CL + 3000 SANCAK\" diye yazar; oklarla bir sonraki ya da önceki postaya "
                     u"(boyuna kesitte boyuna hatta) geçilir. Kesit çiziminde posta, boyuna, merkez ve taban "
                     u"hatları adlarıyla çizilir.",
                     u"Frame by frame: when the measuring system is set, the section card gives the plane's "
                     u"place as \"FR 151\" or \"CL + 3000 STARBOARD\"; the arrows move to the next or "
                     u"previous frame (to the next longitudinal in a longitudinal section). In the section "
                     u"drawing, the frame, longitudinal, centre and base lines are drawn with their names."),
                text(u"Eğik kesit: Düzlemin altındaki iki eğim çubuğu düzlemi yatırır.",
                     u"Oblique section: the two slope sliders under the plane tilt it."),
                text(u"Dilim: \"Düzlem ekle\" ile ikinci bir düzlem ekleyin; ikisinin arasında bir dilim "
                     u"kalır. En çok 6 düzlem.",
                     u"Slice: add a second plane with \"Add plane\"; a slice remains between the two. At "
                     u"most 6 planes."),
                text(u"Kesit çizimi: Düzlemin satırındaki çizgi simgesine basın. Siyah zeminde çizim açılır; "
                     u"sürükleyerek kaydırın, tekerlek ya da iki parmakla yaklaşın.",
                     u"Section drawing: press the line icon on the plane's row. The drawing opens on a black "
                     u"background; drag to pan, zoom with the wheel or two fingers."),
                text(u"Çizimde ölçü: \"Mesafe\" iki nokta arasını (yatay ve dikey farkıyla), \"Açı\" iki "
                     u"çizgi arasını ölçer. İki çizgi paralelse aralarındaki mesafe yazılır (sac kalınlığı "
                     u"böyle okunur).",
                     u"Measuring in the drawing: \"Distance\" measures between two points (with the "
                     u"horizontal and vertical difference), \"Angle\" between two lines. When the two lines "
                     u"are parallel, the distance between them is given (this is how a plate thickness is "
                     u"read)."),
                text(u"Çizimde yakalama: Uç, kesişim, radiussuz köşe, yay merkezi, orta, dik, çizgi üstü. "
                     u"Hangisinin yakalandığı noktanın yanında yazar.",
                     u"Snapping in the drawing: end, intersection, corner without radius, arc centre, "
                     u"middle, perpendicular, on line. Which one was snapped is written beside the point."),
                text(u"Parça bilgisi: Araç seçili değilken çizgiye dokunun: parçanın adı ve çizginin boyu "
                     u"(yayda R, boruda Ø) yazılır.",
                     u"Part information: with no tool selected, tap a line: the part's name and the line's "
                     u"length (R on an arc, Ø on a pipe) are shown."),
            }),
        topic(u"clash", u"report_problem", text(u"Çakışmalar", u"Clashes"),
              text(u"Birbirinin içine giren ya da gereğinden yakın duran parçalar listelenir.",
                   u"Parts that go into one another, or stand closer than they should, are listed."),
              {
                  text(u"Liste: Sol paneldeki \"Çakışmalar\" bölümünde. Bir çakışmaya dokununca iki parça "
                       u"vurgulanır ve kamera oraya gider.",
                       u"List: in the \"Clashes\" section of the left panel. Tap a clash; the two parts are "
                       u"highlighted and the camera goes there."),
                  text(u"Türler: Uç birleşimi, boydan geçiş ve küçük parça ayrı sekmelerdedir; çoğu gerçek "
                       u"sorun değildir, önce \"Bakılması gerekenler\"e bakın.",
                       u"Kinds: end joints, crossings along the length and small parts are on separate tabs; "
                       u"most are not real problems, look at \"Needs a look\" first."),
                  text(u"Sorun değil: Bir grubu \"Sorun değil\" diye işaretleyin; listeden ayrılır ve "
                       u"modelle birlikte hatırlanır.",
                       u"Not a problem: mark a group as \"Not a problem\"; it leaves the list and is "
                       u"remembered with the model."),
                  text(u"Kendi testiniz: \"Test ayarla\" ile hangi katmanların hangileriyle sınanacağını ve "
                       u"asgari açıklığı siz seçersiniz.",
                       u"Your own test: with \"Set up test\" you choose which layers are tested against "
                       u"which and the minimum clearance."),
                  text(u"İki model arası: İki model açıkken (ör. gövde ve boru) aralarındaki çakışmalar "
                       u"aranabilir.",
                       u"Between two models: with two models open (e.g. hull and piping), the clashes "
                       u"between them can be searched."),
                  text(u"Sınır: Sonuçlar görüntü ağı üzerinden hesaplanır; kesin geometriyle doğrulanmış "
                       u"değildir.",
                       u"Limit: results are computed on the display mesh; they are not verified against the "
                       u"exact geometry."),
              }),
        topic(
            u"share", u"share", text(u"Kaydetme ve paylaşma", u"Saving and sharing"),
            text(u"Görünümler, ekran görüntüsü ve model dosyası.", u"Views, screenshots and the model file."),
            {
                text(u"Görünüm kaydetme: \"Bakış\" menüsünde \"Bu görünümü kaydet\": kamera, kapalı "
                     u"katmanlar ve gizlenen parçalar bir adla saklanır.",
                     u"Saving a view: \"Save this view\" in the \"View\" menu: the camera, the hidden layers "
                     u"and the hidden parts are kept under a name."),
                text(u"Ekran görüntüsü: \"Görüntü al\" 3B görünümü ölçüleriyle birlikte PNG olarak kaydeder.",
                     u"Screenshot: \"Take screenshot\" saves the 3D view with its measurements as a PNG."),
                text(u"Firmanın modelleri: Bulut simgesi firmanızın sunucudaki modellerini gösterir. Ofiste "
                     u"modeli açıp \"Açık modeli firmaya yayınla\" deyin; sahadaki telefonlar aynı listeden "
                     u"\"İndir\" ile alır. Model yenilenince listede \"Güncelle\" çıkar. Telefon 3DM dosyası "
                     u"çeviremez, hazır modeli bu yolla alır.",
                     u"Company models: the cloud icon shows your company's models on the server. In the "
                     u"office, open the model and choose \"Publish the open model to the company\"; phones "
                     u"on site get it from the same list with \"Download\". When the model is renewed, "
                     u"\"Update\" appears in the list. A phone cannot convert a 3DM file; it gets the ready "
                     u"model this way."),
                text(u"Birden çok model: \"Açık modellerin yanına ekle\" ile farklı dosyalar aynı ortamda "
                     u"birlikte görünür.",
                     u"Several models: with \"Add beside the open models\" different files are shown "
                     u"together in one scene."),
            }),
        topic(u"account", u"account_circle", text(u"Hesap ve bağlantı", u"Account and connection"),
              text(u"Giriş, şifre ve internet.", u"Signing in, the password and the internet."),
              {
                  text(u"Şifre: Sol paneldeki hesap simgesinden değiştirilir. Unuttuysanız firmanızın "
                       u"yöneticisi sıfırlar.",
                       u"Password: it is changed from the account icon in the left panel. If you forgot it, "
                       u"your company's administrator resets it."),
                  text(u"Yöneticiler: Kullanıcı ekleme, kapatma ve cihaz kaldırma web panelinden yapılır.",
                       u"Administrators: adding and closing users and removing devices is done in the web "
                       u"panel."),
              }),
        topic(u"keys", u"keyboard", text(u"Klavye kısayolları", u"Keyboard shortcuts"),
              text(u"Yazı kutusunda yazarken çalışmaz.", u"They do not work while typing in a text box."),
              {
                  text(u"F1: Bu rehber", u"F1: This guide"),
                  text(u"F: Seçili parçaya yakınlaş (seçim yoksa tümünü göster)",
                       u"F: Zoom to the selected part (show everything when nothing is selected)"),
                  text(u"Esc: Seçimi kaldır", u"Esc: Clear the selection"),
                  text(u"H: Seçili parçayı gizle", u"H: Hide the selected part"),
                  text(u"I: Yalnız seçili parçayı göster", u"I: Show only the selected part"),
                  text(u"A: Hepsini göster", u"A: Show all"),
                  text(u"G: Zemin ızgarası", u"G: Floor grid"),
                  text(u"P: Paralel bakış", u"P: Parallel view"),
                  text(u"1–7: Baştan, kıçtan, iskeleden, sancaktan, üstten, alttan, izometrik",
                       u"1–7: Bow, stern, port, starboard, top, bottom, isometric"),
              }),
    };
    // Returns a reference to the same static vector on every call, so no topic or step is copied.
    // The reference stays valid until static objects are destroyed at program exit.
    return topics;
}

}  // namespace qv
