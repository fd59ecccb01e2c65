/*
 * Builds layer groupings from objects' user strings and checks the result: each listed key adds
 * one level of layers, named by the object's trimmed value for that key, with an unspecified layer
 * for a missing or blank value. The checks pin the depth-first layer list, the parent indices, the
 * colour each top-level layer takes from a repeating palette and passes on to its children, and
 * the layer each object lands on. The natural order used for sibling names is checked directly and
 * for transitivity over long digit runs. The same grouping is also read from an objects.jsonl
 * file, both in the calling thread and through a future, including odd and malformed lines and the
 * errors they raise.
 */
#include <gtest/gtest.h>
#include <model_package/layer_grouping.h>
#include <model_package/package_error.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <random>
#include <string>

#include "package_fixture.h"

namespace {

using qv::LayerGrouping;
using qv::ModelLayer;
using qv::UserStrings;

// Test data is written as UTF-8 literals, so Turkish letters reach QString intact.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Builds one object's user strings in the order given; each pair is appended, so a repeated key
// stays as a second pair.
UserStrings strings(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    UserStrings result;
    for (const auto& [key, value] : pairs) {
        result.emplace_back(u(key), u(value));
    }
    return result;
}

// Colours of the first and second top-level layers; every child carries its top-level layer's
// value.
constexpr std::uint32_t kFirstColour = 0xFF5EA0DE;
constexpr std::uint32_t kSecondColour = 0xFFE28E3E;

// Trace: object 0 makes B1 with child P2; object 3's " B1 " trims to the same B1, so P10 joins
// B1's children; object 1's missing PANEL and object 4's blank PANEL each give an unspecified
// child; object 2 has no BLOK, so it lands on a top-level unspecified layer and its P9 makes no
// child.
TEST(LayerGrouping, TwoKeysWithMissingValues) {
    const LayerGrouping grouping = LayerGrouping::build(
        {u("BLOK"), u("PANEL")}, {
                                     strings({{"BLOK", "B1"}, {"PANEL", "P2"}}),     // 0
                                     strings({{"BLOK", "B1"}}),                      // 1: no PANEL
                                     strings({{"PANEL", "P9"}}),                     // 2: no BLOK
                                     strings({{"BLOK", " B1 "}, {"PANEL", "P10"}}),  // 3: spaces trimmed
                                     strings({{"BLOK", "B2"}, {"PANEL", "   "}}),    // 4: blank PANEL
                                     strings({{"BLOK", "B1"}, {"PANEL", "P2"}}),     // 5: same as 0
                                 });
    // Layers come depth first, each parent followed by its children, and siblings in natural order
    // with the unspecified name last; P2 precedes P10 because digit runs compare by value.
    const std::vector<ModelLayer> expected = {
        {u("B1"), std::nullopt, kFirstColour, true},           // 0
        {u("P2"), 0, kFirstColour, true},                      // 1
        {u("P10"), 0, kFirstColour, true},                     // 2
        {u("Belirtilmemiş"), 0, kFirstColour, true},           // 3
        {u("B2"), std::nullopt, kSecondColour, true},          // 4
        {u("Belirtilmemiş"), 4, kSecondColour, true},          // 5
        {u("Belirtilmemiş"), std::nullopt, 0xFF6CB860, true},  // 6
    };
    EXPECT_EQ(grouping.keys, (QStringList{u("BLOK"), u("PANEL")}));
    EXPECT_EQ(grouping.layers, expected);
    // Each object maps to its deepest layer: objects 0 and 5 share layer 1, and object 2 goes to
    // the childless top-level layer 6.
    EXPECT_EQ(grouping.objectLayer, (std::vector<qint32>{1, 3, 6, 2, 5, 1}));
}

TEST(LayerGrouping, EmptyKeyListGivesNoLayers) {
    // With no keys no layer can be formed, so every object, the one with no user strings included,
    // maps to -1.
    const LayerGrouping grouping = LayerGrouping::build({}, {strings({{"A", "1"}}), {}});
    EXPECT_TRUE(grouping.layers.empty());
    EXPECT_EQ(grouping.objectLayer, (std::vector<qint32>{-1, -1}));
}

// Thirteen blocks, each with one child "x", give 26 layers: block k sits at index 2(k-1) with its
// child right after it.
TEST(LayerGrouping, PaletteRepeatsAfterTwelve) {
    std::vector<UserStrings> objects;
    for (int i = 1; i <= 13; ++i) {
        const std::string block = "Blok " + std::to_string(i);
        objects.push_back(strings({{"B", block.c_str()}, {"P", "x"}}));
    }
    const LayerGrouping grouping = LayerGrouping::build({u("B"), u("P")}, objects);
    ASSERT_EQ(grouping.layers.size(), 26u);
    EXPECT_EQ(grouping.layers[0].name, u("Blok 1"));
    EXPECT_EQ(grouping.layers[2].name, u("Blok 2")) << "natural order, not text order";
    EXPECT_EQ(grouping.layers[24].name, u("Blok 13"));
    // The palette has twelve entries, so Blok 13 wraps round to the first colour while Blok 12, at
    // index 22, takes the twelfth.
    EXPECT_EQ(grouping.layers[24].color, kFirstColour) << "the thirteenth top-level layer";
    EXPECT_EQ(grouping.layers[22].color, 0xFFBEAA78u);
    EXPECT_EQ(grouping.layers[25].color, kFirstColour) << "children share their top-level colour";
    EXPECT_EQ(grouping.layers[3].color, kSecondColour);
}

// Each row states whether a sorts before b and whether b sorts before a; both false means the two
// rank equal, as with differing case or leading zeros.
TEST(LayerGrouping, NaturalOrder) {
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        bool aFirst;
        bool bFirst;
    };
    const Row rows[] = {
        {"numbers by value", "Blok 2", "Blok 10", true, false},
        {"case ignored", "b3", "B3", false, false},
        {"unspecified last", "Belirtilmemiş", "zzz", false, true},
        {"unspecified equal to itself", "Belirtilmemiş", "Belirtilmemiş", false, false},
        {"digits against letters by code", "9", "a", true, false},
        {"fewer chunks first", "P", "P1", true, false},
        {"leading zeros equal", "07", "7", false, false},
        {"beyond 64 bits by value", "99999999999999999999", "100000000000000000000", true, false},
        {"beyond 64 bits, leading zeros", "000300000000000000000000", "300000000000000000000", false, false},
        {"digits by value against text", "Blok 300000000000000000000", "Blok x", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qv::naturalLess(u(row.a), u(row.b)), row.aFirst);
        EXPECT_EQ(qv::naturalLess(u(row.b), u(row.a)), row.bFirst);
    }
    // One key: "9" precedes "10" by value, the letter follows the digits, and the object with no K
    // goes to the unspecified layer, which comes last.
    const LayerGrouping grouping = LayerGrouping::build(
        {u("K")}, {strings({{"K", "10"}}), strings({{"K", "9"}}), strings({}), strings({{"K", "a"}})});
    std::vector<QString> names;
    for (const ModelLayer& layer : grouping.layers) {
        names.push_back(layer.name);
    }
    EXPECT_EQ(names, (std::vector<QString>{u("9"), u("10"), u("a"), u("Belirtilmemiş")}));
}

// Names with digit runs of 1 to 40 digits, some with leading zeros, some behind a common word: sorted
// by the natural order, every neighbour pair and every sampled triple must agree with a strict weak
// order, and the numbers must come out by value (checked against zero-padded text, which orders
// numbers of up to 48 digits by value).
TEST(LayerGrouping, NaturalOrderIsTransitiveForLongNumbers) {
    // The fixed seed makes the names and the samples the same on every run.
    std::mt19937_64 random(20261214);
    const auto digits = [&random](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    std::vector<QString> names;
    // 600 numbers, each added bare and behind "Blok ", give 1200 names; one in five gains two
    // leading zeros, so digit runs reach 42 characters.
    for (int i = 0; i < 600; ++i) {
        const int length = 1 + static_cast<int>(random() % 40);
        std::string number = digits(length);
        if (random() % 5 == 0) number = "00" + number;
        names.push_back(u(number.c_str()));
        names.push_back(u(("Blok " + number).c_str()));
    }
    const auto less = [](const QString& a, const QString& b) { return qv::naturalLess(a, b); };
    std::sort(names.begin(), names.end(), less);
    // A comparator that is no strict weak order can leave std::sort with neighbours ranked
    // backwards; this loop catches that.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        ASSERT_FALSE(less(names[i + 1], names[i]))
            << names[i].toStdString() << " / " << names[i + 1].toStdString();
    }
    for (int sample = 0; sample < 20000; ++sample) {
        const QString& a = names[random() % names.size()];
        const QString& b = names[random() % names.size()];
        const QString& c = names[random() % names.size()];
        ASSERT_FALSE(less(a, a));
        if (less(a, b) && less(b, c)) {
            ASSERT_TRUE(less(a, c)) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
        }
        // Incomparability is transitive too: equal-ranked names form classes.
        if (!less(a, b) && !less(b, a) && !less(b, c) && !less(c, b)) {
            ASSERT_TRUE(!less(a, c) && !less(c, a));
        }
    }
    // Padding to 48 digits makes plain text order the same as value order for runs of up to 42
    // digits; EXPECT_LE rather than less lets "007" and "7", which rank equal, stand in either
    // order.
    const auto padded = [](const std::string& number) {
        return std::string(48 - number.size(), '0') + number;
    };
    std::vector<QString> plain;
    for (const QString& name : names) {
        if (!name.startsWith(u("Blok"))) plain.push_back(name);
    }
    for (size_t i = 0; i + 1 < plain.size(); ++i) {
        EXPECT_LE(padded(plain[i].toStdString()), padded(plain[i + 1].toStdString()));
    }
}

// Objects a (B2), b (B1) and c (no BLOK) map to B1 at 0, B2 at 1 and the unspecified layer at 2.
TEST(LayerGrouping, FromObjectsFileInTheBackground) {
    using namespace qv::testing;
    FixturePackage package;
    package.objects = {
        {"a", std::nullopt, true, true, {{"BLOK", "B2"}}, {}, {}, {}},
        {"b", std::nullopt, true, true, {{"BLOK", "B1"}}, {}, {}, {}},
        {"c", std::nullopt, true, true, {}, {}, {}, {}},
    };
    QTemporaryDir dir;
    PackageFiles files = buildPackageFiles(package);
    // An absent "user_strings" counts as empty; blank lines are skipped.
    const auto at = files.objects.find(",\"user_strings\":{}");
    // The first match is object c's empty member, the only object with no user strings; 18 is the
    // length of that text.
    ASSERT_NE(at, std::string::npos);
    files.objects.erase(at, 18);
    files.objects += "\n  \n";
    writePackageFiles(dir.path(), files);

    // result() blocks until the worker has read the file from disk; the grouping comes from the
    // bytes written, not from the fixture in memory.
    auto future = qv::groupObjectsFileAsync(dir.filePath(u("objects.jsonl")), {u("BLOK")});
    const LayerGrouping grouping = future.result();
    EXPECT_EQ(grouping.layers.size(), 3u);
    EXPECT_EQ(grouping.objectLayer, (std::vector<qint32>{1, 0, 2}));
}

// Lines as a line reader sees them, read in large blocks: lines across block ends, a line longer than
// a block, the last line without line feed, and the odd records the record reader reads its own way
// (a byte-order mark, members and user strings given twice, null user strings, blank lines of any
// white space).
TEST(LayerGrouping, ObjectsFileLinesInLargeBlocks) {
    // expected holds the layer of each record line in file order; lines added without a layer are
    // skipped by the reader and add no entry.
    std::string content;
    std::vector<qint32> expected;
    const auto add = [&](const std::string& line, std::optional<qint32> layer) {
        content += line;
        if (layer) expected.push_back(*layer);
    };
    // Layers in natural order: A B C D E F G, then "Belirtilmemiş".
    add("{\"user_strings\":{\"K\":\"A\"}}\n", 0);
    add("\v\f \r\n", std::nullopt);
    // A UTF-8 byte-order mark opens this line; the record still reads, and " B " trims to B.
    add("\xEF\xBB\xBF{\"user_strings\":{\"K\":\" B \"}}\n", 1);
    // With K given twice in one object, the later value C is the one used.
    add("{\"user_strings\":{\"K\":\"A\",\"K\":\"C\"}}\n", 2);
    // With user_strings given twice, the later member decides, so X never forms a layer.
    add("{\"user_strings\":{\"K\":\"X\"},\"user_strings\":{\"K\":\"D\"}}\n", 3);
    // A null user_strings counts as having no K, giving the unspecified layer 7; the CRLF ending
    // is accepted as well.
    add("{\"user_strings\":null}\r\n", 7);
    const std::string pad(500, 'x');
    // 3000 lines of about 535 bytes make about 1.6 MB, so many lines straddle the reader's block
    // ends.
    for (int i = 0; i < 3000; ++i) {
        add("{\"pad\":\"" + pad + "\",\"user_strings\":{\"K\":\"E\"}}\n", 4);
    }
    // One line of 3 MiB of padding, longer than a block.
    add("{\"pad\":\"" + std::string(3 << 20, 'y') + "\",\"user_strings\":{\"K\":\"F\"}}\n", 5);
    // The last record has no trailing line feed and must still count.
    add("{\"user_strings\":{\"K\":\"G\"}}", 6);

    QTemporaryDir dir;
    const QString path = dir.filePath(u("objects.jsonl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content.data(), static_cast<qint64>(content.size())),
              static_cast<qint64>(content.size()));
    file.close();

    // Read in the calling thread; the layer list also shows that X never formed a layer.
    const LayerGrouping grouping = qv::groupObjectsFile(path, {u("K")});
    std::vector<QString> names;
    for (const ModelLayer& layer : grouping.layers) names.push_back(layer.name);
    EXPECT_EQ(names, (std::vector<QString>{u("A"), u("B"), u("C"), u("D"), u("E"), u("F"), u("G"),
                                           LayerGrouping::unspecifiedName()}));
    EXPECT_EQ(grouping.objectLayer, expected);
}

// A missing file throws straight from groupObjectsFile; errors in the content reach the async
// caller through the future as PackageFormatError.
TEST(LayerGrouping, ObjectsFileErrors) {
    QTemporaryDir dir;
    // The 100,000-deep array sits inside the second record; the message shows the reader stops at
    // 256 levels and still names the line, counted from 1.
    EXPECT_THROW(qv::groupObjectsFile(dir.filePath(u("missing.jsonl")), {u("K")}), qv::PackageError);
    // A member nested deep enough to overflow the stack, were it built, and one more member after it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } rows[] = {
        {"not JSON", "{\"user_strings\":{}}\n{oops\n", nullptr},
        {"nested too deeply", "{}\n{\"user_strings\":{},\"deep\":" + deep + ",\"next\":1}\n",
         "objects.jsonl satır 2 okunamadı: nesting deeper than 256 levels"},
        {"not an object", "[1,2]\n", "objects.jsonl satır 1 okunamadı: satır bir nesne değil"},
        {"value not a text", "{}\n{\"user_strings\":{\"K\":1}}\n",
         "objects.jsonl satır 2 okunamadı: \"user_strings\" içinde \"K\" bir metin değil"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(u(row.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.content.data(), static_cast<qint64>(row.content.size()));
        file.close();
        // waitForFinished rethrows the worker's exception; if it returns normally, no error was
        // raised and the case fails.
        auto future = qv::groupObjectsFileAsync(path, {u("K")});
        try {
            future.waitForFinished();
            ADD_FAILURE() << "grouped";
        } catch (const qv::PackageFormatError& error) {
            if (row.message) {
                EXPECT_EQ(error.message().toStdString(), std::string(row.message));
            }
        }
    }
}

}  // namespace
